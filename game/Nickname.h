#pragma once

#include <QByteArray>
#include <QString>

namespace game {

enum class NicknameVerdict { Empty, BadLength, Unencodable, Accepted };

struct NicknameCheck {
    NicknameVerdict verdict;
    QByteArray gbk; // the trimmed name's GBK bytes when Accepted, else empty
};

// Texts the nickname box shows for a refused name.
QString nicknameLengthMessage();
QString nicknameUnencodableMessage();

// Judges the nickname box's text as it stands when the focus leaves it: blanks and control
// characters (code 32 or below) are trimmed from both ends, and the length rule counts GBK bytes
// (a Chinese character counts two), 5 to 16. Empty means the box holds nothing worth storing.
NicknameCheck checkNickname(const QString& boxText);

} // namespace game
