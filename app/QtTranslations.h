// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QLocale;

// Qt's own texts (the standard buttons, the edit boxes' menus, file error reasons) in the desktop's
// language, as a native program's system boxes would read: 确定 and 取消 on a Chinese desktop. The
// game's own texts are Chinese in the code and never go through a translation.

// Qt's catalogues: in the `translations` folder beside the program on Windows, which ships them;
// elsewhere in the system's Qt (Debian: qt6-translations-l10n).
QString qtTranslationsDir();

// Installs the qtbase catalogue that best fits `locale` into the running application; false when
// there is none for it (the texts stay English). Call once, after the application object exists.
bool installQtTranslations(const QLocale& locale, const QString& dir = qtTranslationsDir());
