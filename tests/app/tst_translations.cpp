// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts in the desktop's language, read off the real abandon question. CTest runs this
// once per desktop language (SORVIKA_DESKTOP: zh for LANG=zh_CN.UTF-8, en for LANG=C), on Windows
// too, where the catalogues come from the translations folder beside the program.
#include "app/Dialogs.h"
#include "app/QtTranslations.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TstTranslations : public QObject {
    Q_OBJECT
private slots:
    void abandonQuestionInTheDesktopsLanguage() {
        const QString desktop = qEnvironmentVariable("SORVIKA_DESKTOP");
        QVERIFY2(desktop == "zh" || desktop == "en", "SORVIKA_DESKTOP names the desktop's language: zh or en");
        const bool chinese = desktop == "zh";
        QCOMPARE(QLocale::system().language() == QLocale::Chinese, chinese);

        // A Chinese desktop has its catalogue; an English one may have one or none (its texts are Qt's own).
        const bool installed = installQtTranslations(QLocale::system());
        if (chinese) QVERIFY2(installed, qPrintable("no qtbase catalogue for zh_CN in " + qtTranslationsDir()));

        QString caption, text;
        QStringList buttons;
        QTimer::singleShot(0, this, [&] {
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
            if (!box) return;
            caption = box->windowTitle();
            text = box->text();
            for (QAbstractButton* b : box->buttons())
                buttons << QStringLiteral("%1=%2").arg(int(box->standardButton(b))).arg(b->text());
            box->reject();
        });
        QVERIFY(!QtDialogs().confirmAbandon(nullptr));
        buttons.sort();
        const QStringList want = {QStringLiteral("%1=%2").arg(int(QMessageBox::Ok)).arg(chinese ? "确定" : "OK"),
                                  QStringLiteral("%1=%2").arg(int(QMessageBox::Cancel)).arg(chinese ? "取消" : "Cancel")};
        QCOMPARE(buttons, want);
        // The game's own words stay as they are, whatever the desktop speaks.
        QCOMPARE(caption, QStringLiteral("中止"));
        QCOMPARE(text, abandonQuestionText());
    }

    // The catalogues are looked for where the program ships them.
    void catalogueFolder() {
#ifdef Q_OS_WIN
        QCOMPARE(QDir(qtTranslationsDir()), QDir(QCoreApplication::applicationDirPath() + "/translations"));
#else
        QCOMPARE(qtTranslationsDir(), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
#endif
        QVERIFY2(QFileInfo::exists(qtTranslationsDir() + "/qtbase_zh_CN.qm"), qPrintable(qtTranslationsDir()));
    }
};

QTEST_MAIN(TstTranslations)
#include "tst_translations.moc"
