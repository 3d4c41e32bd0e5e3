// SPDX-License-Identifier: GPL-3.0-or-later
// An exception that leaves an event handler is shown in an error box and the program goes on.
#include "ScriptedDialogs.h"
#include "app/TApplication.h"

#include <QTest>
#include <QTimer>

#include <stdexcept>

class TstExceptions : public QObject {
    Q_OBJECT
public:
    ScriptedDialogs* dialogs = nullptr;

private slots:
    void handlerExceptionIsShownAndTheLoopGoesOn() {
        int afterwards = 0;
        QTimer::singleShot(0, this, [] { throw std::runtime_error("磁盘已满"); });
        QTimer::singleShot(0, this, [] { throw 42; });
        QTimer::singleShot(0, this, [&] { ++afterwards; });
        QTRY_COMPARE(afterwards, 1);
        QCOMPARE(dialogs->take(),
                 (QStringList{QStringLiteral("error:磁盘已满"), QStringLiteral("error:未知错误")}));
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    ScriptedDialogs dialogs;
    app.setDialogs(&dialogs);
    TstExceptions test;
    test.dialogs = &dialogs;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exceptions.moc"
