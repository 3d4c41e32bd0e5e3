// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Dialogs.h"
#include "app/QtTranslations.h"
#include "app/TAboutBox.h"
#include "app/TApplication.h"
#include "app/TForm1.h"
#include "app/WindowIcon.h"
#include "app/process/ProcessEnd.h"

#include <QDir>
#include <QLocale>

namespace {

int run(int argc, char** argv) {
    TApplication app(argc, argv);
    // The title captions the information boxes; no display name, so window captions stay as set.
    QApplication::setApplicationName(QStringLiteral("Sorvika"));
    QGuiApplication::setDesktopFileName(QStringLiteral(SORVIKA_APP_ID));
    installQtTranslations(QLocale::system());
    app.setWindowIcon(windowIcon());
    // Declared before Form1, so it outlives the window that points to it; locals are destroyed in
    // reverse order.
    QtDialogs dialogs;
    app.setDialogs(&dialogs);

    TForm1::Options options;
    // The file "data" beside the executable; the other options stay at their defaults, so that
    // file is the record's store.
    options.profilePath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    options.dialogs = &dialogs;
    TForm1 Form1(options);
    // Declared after Form1, so it is destroyed first even though Form1 is its parent.
    TAboutBox AboutBox(&Form1);
    Form1.setAboutBox(&AboutBox);
    Form1.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    // run returns only after its window, boxes and application are destroyed, and endProcess then
    // ends with that status.
    return process::endProcess(run(argc, argv));
}
