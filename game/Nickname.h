// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace game {

// A nickname is 5 to 16 GBK bytes (a Chinese character counts two), in the game and on the server.
constexpr int kNicknameMinBytes = 5;
constexpr int kNicknameMaxBytes = 16;

enum class NicknameVerdict {
    Empty,       // the box holds nothing worth storing (blanks at most)
    BadLength,   // not kNicknameMinBytes..kNicknameMaxBytes bytes
    Unencodable, // a character GBK has no form for (an emoji)
    Unreadable,  // bytes that are not whole GBK characters, or characters GBK leaves to private use
    Control,     // a control or formatting character (a tab, a line break, a direction mark)
    Accepted,
};

struct NicknameCheck {
    NicknameVerdict verdict;
    QByteArray gbk; // the trimmed name's GBK bytes when Accepted, else empty
};

// The one rule for a nickname that is stored or sent, kept by the nickname box, the upload and the
// game server alike: kNicknameMinBytes..kNicknameMaxBytes bytes of whole GBK characters, none of them
// a control or formatting character (they would hide or reorder the names beside it on the board)
// nor one of the code page's private-use characters (no one could read it). The tests run in that
// order. When Accepted and text is given, *text is the name.
NicknameVerdict checkNicknameBytes(QByteArrayView gbk, QString* text = nullptr);

// What the ends of a typed name lose: white space of any script (the ideographic space a Chinese
// input method types, the no-break space), control characters (DEL and C1 included) and formatting
// characters (a zero-width space, a byte order mark). Inside a name the last two are refused.
bool isNicknameEdge(QChar c);

// Judges the nickname box's text as it stands when the focus leaves it: what isNicknameEdge names
// is trimmed from both ends, then the text's GBK bytes must keep checkNicknameBytes' rule. Empty
// means the box holds nothing worth storing.
NicknameCheck checkNickname(const QString& boxText);

// The words for a refused name (BadLength, Unencodable, Unreadable, Control), the only ones: the
// nickname box, the upload of a stored name and the game server's refusal page all show these.
// Empty for Empty and Accepted.
QString nicknameMessage(NicknameVerdict verdict);

// The upload button's own words for a stored name shorter than kNicknameMinBytes, tested before
// anything else of the record.
QString nicknameTooShortMessage();

} // namespace game
