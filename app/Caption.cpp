// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Caption.h"

QString chatGroupLabel() {
    return QStringLiteral("QQ群：");
}

QString windowCaption(const QString& chatGroup) {
    const QString title = QStringLiteral("Sorvika");
    // Begins true only for a non-empty setting, so an empty one keeps the plain title; the loop
    // clears it at the first non-digit.
    bool digitsOnly = !chatGroup.isEmpty();
    bool allZero = true;
    for (const QChar c : chatGroup) {
        digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
        allZero = allZero && c == u'0';
    }
    // Both "000" (all zeros) and "12a" (not all digits) give the plain title.
    if (!digitsOnly || allZero) return title;
    return title + QStringLiteral("  ") + chatGroupLabel() + chatGroup;
}
