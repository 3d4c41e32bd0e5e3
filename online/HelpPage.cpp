// SPDX-License-Identifier: GPL-3.0-or-later
#include "online/HelpPage.h"

namespace online {

// A fresh list on each call, in display order; helpPageDocument joins it, and the entries are
// QStringLiterals, so their text is fixed at build time.
QStringList helpPageLines() {
    // Text is fixed byte for byte, blanks included; line 1 has one tab between <STYLE> and BODY.
    return {
        QStringLiteral(
            "  <STYLE>\tBODY {FONT-SIZE:9pt;FONT-FAMILY:宋体}TABLE {FONT-SIZE:9pt;FONT-FAMILY:宋体}</STYLE>"),
        QStringLiteral("<body style=\"overflow-x:hidden;overflow-y:hidden\">"),
        QStringLiteral("【数独】 <br>"),
        QStringLiteral("&nbsp;&nbsp;一种源自国外的智力填字游戏。 <br><br>"),
        QStringLiteral("【逻辑】 <br>"),
        QStringLiteral("&nbsp;&nbsp;满足每行、每列、每个九宫格的数字都不重复即可。 <br><br>"),
        QStringLiteral("【操作】 <br>"),
        QStringLiteral("&nbsp;&nbsp;点击上面的\">\"按钮开始游戏,用鼠标选择填写的数字 。 <br><br>"),
        QStringLiteral("【说明】 <br>"),
        QStringLiteral("&nbsp;&nbsp;按难度从易到难分为5个级别 <br>"),
        QStringLiteral("  1、新手上路 <br>"),
        QStringLiteral("  2、初入奇门 <br>"),
        QStringLiteral("  3、奇门九数 <br>"),
        QStringLiteral("  4、Tamlo神算 <br>"),
        QStringLiteral("  5、独孤求解 <br>"),
        QStringLiteral("&nbsp;&nbsp;其中,1、2级可能使用提示功能，每次提示间隔为10秒以上. <br>"),
    };
}

// Every line gets a trailing newline, the last one included, so the 16 lines give a document that
// ends in '\n' and holds 16 newlines.
QString helpPageDocument() {
    QString doc;
    for (const QString& line : helpPageLines())
        doc += line + QLatin1Char('\n');
    return doc;
}

} // namespace online
