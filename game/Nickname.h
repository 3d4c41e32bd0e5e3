#pragma once

#include <QByteArray>
#include <QString>

namespace game {

// A nickname is 5 to 16 GBK bytes (a Chinese character counts two), in the game and on the server.
constexpr int kNicknameMinBytes = 5;
constexpr int kNicknameMaxBytes = 16;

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
// (a Chinese character counts two), kNicknameMinBytes to kNicknameMaxBytes. Empty means the box holds nothing
// worth storing.
NicknameCheck checkNickname(const QString& boxText);

} // namespace game
