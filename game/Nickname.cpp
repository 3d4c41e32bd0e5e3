#include "game/Nickname.h"

#include "codec/Gbk.h"

namespace game {

QString nicknameLengthMessage() {
    return QStringLiteral("昵称长度在%1到%2之间!").arg(kNicknameMinBytes).arg(kNicknameMaxBytes);
}

QString nicknameUnencodableMessage() {
    return QStringLiteral("昵称包含无法保存的字符!");
}

NicknameCheck checkNickname(const QString& boxText) {
    qsizetype first = 0;
    qsizetype last = boxText.size();
    while (first < last && boxText[first].unicode() <= 32)
        ++first;
    while (last > first && boxText[last - 1].unicode() <= 32)
        --last;
    if (first == last) return {NicknameVerdict::Empty, {}};

    // The stored name is GBK bytes; a character GBK lacks would come back as something else.
    std::optional<QByteArray> gbk = codec::toGbk(QStringView(boxText).sliced(first, last - first));
    if (!gbk) return {NicknameVerdict::Unencodable, {}};
    if (gbk->size() < kNicknameMinBytes || gbk->size() > kNicknameMaxBytes)
        return {NicknameVerdict::BadLength, {}};
    return {NicknameVerdict::Accepted, *gbk};
}

} // namespace game
