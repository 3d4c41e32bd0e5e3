#include "online/webview/PageCleaner.h"

#include <QTest>

class TestPageCleaner : public QObject {
    Q_OBJECT
private slots:
    void placeholder() {}
};

QTEST_GUILESS_MAIN(TestPageCleaner)
#include "tst_pagecleaner.moc"
