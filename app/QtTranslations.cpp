// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString qtTranslationsDir() {
#ifdef Q_OS_WIN
    // On Windows the catalogues come from the translations folder beside the executable; elsewhere
    // from the path the Qt library reports.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
#else
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
}

bool installQtTranslations(const QLocale& locale, const QString& dir) {
    // Parented to the application, so once installed it lives as long as the application does.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Walks the locale's UI languages, most specific first: qtbase_zh_CN before qtbase_zh.
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), dir) &&
        QCoreApplication::installTranslator(translator))
        return true;
    // A catalogue that did not load, or an install that failed, leaves no translator behind.
    delete translator;
    return false;
}
