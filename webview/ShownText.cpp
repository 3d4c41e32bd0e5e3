// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/ShownText.h"

namespace webview::cleaner {

Shown shown(QChar c) {
    const char16_t u = c.unicode();
    // ASCII white space and the line and paragraph separators U+2028 and U+2029 count as blanks,
    // and the caller folds each run of them into one space.
    if (u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == 0x2028 || u == 0x2029)
        return Shown::Blank;
    // C0 controls not caught above, DEL, the C1 controls and the noncharacters U+FFFE and U+FFFF
    // are dropped.
    if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0xfffe || u == 0xffff) return Shown::Drop;
    if ((u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069)) return Shown::Drop;
    return Shown::Keep;
}

void appendEscaped(QString& out, QStringView text, bool inAttribute) {
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += u"&amp;";
            break;
        case '<':
            out += u"&lt;";
            break;
        case '>':
            out += u"&gt;";
            break;
        case '"':
            if (inAttribute) {
                out += u"&quot;";
                break;
            }
            Q_FALLTHROUGH();
        default:
            out += c;
        }
    }
}

bool ShownText::add(qsizetype characters) {
    shownLength_ += characters;
    blockLength_ += characters;
    if (shownLength_ > bounds_.text) return refuse("text");
    if (blockLength_ > bounds_.block) return refuse("block");
    return true;
}

bool ShownText::write(QString& out, QStringView raw) {
    // A pending blank is written only when a kept character or the end of the text comes, so
    // dropped characters inside a run do not split it: two blanks, "a", a control character, a
    // blank, "b" and a blank write " a b ", 5 characters.
    qsizetype added = 0;
    bool blank = false;
    for (QChar c : raw) {
        switch (shown(c)) {
        case Shown::Blank:
            blank = true;
            break;
        case Shown::Drop:
            break;
        case Shown::Keep:
            if (blank) {
                out += u' ';
                ++added;
                blank = false;
            }
            appendEscaped(out, QStringView(&c, 1), false);
            ++added;
            // Layout cost is charged for each kept character, and a refusal here takes its bound's
            // name from layout_.
            if (!layout_.add(c)) return refuse(layout_.exceeded());
        }
    }
    if (blank) {
        out += u' ';
        ++added;
    }
    return add(added);
}

} // namespace webview::cleaner
