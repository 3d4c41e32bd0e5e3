// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/Nickname.h"

#include "codec/Gbk.h"

namespace game {

NicknameVerdict checkNicknameBytes(QByteArrayView gbk, QString* text) {
    // Length is judged on the raw bytes before anything else, so a 4-byte name is BadLength even
    // if it would not decode.
    if (gbk.size() < kNicknameMinBytes || gbk.size() > kNicknameMaxBytes) return NicknameVerdict::BadLength;
    const std::optional<QString> name = codec::fromGbk(gbk);
    if (!name) return NicknameVerdict::Unreadable;
    bool control = false;
    for (QChar c : *name) {
        const QChar::Category category = c.category();
        // Private use returns at once, while a control character is only noted, so Unreadable
        // outranks Control wherever each stands in the name.
        if (category == QChar::Other_PrivateUse) return NicknameVerdict::Unreadable;
        control = control || category == QChar::Other_Control || category == QChar::Other_Format;
    }
    if (control) return NicknameVerdict::Control;
    // Written only on acceptance; a refused name leaves *text as it was.
    if (text) *text = *name;
    return NicknameVerdict::Accepted;
}

bool isNicknameEdge(QChar c) {
    const QChar::Category category = c.category();
    return c.isSpace() || category == QChar::Other_Control || category == QChar::Other_Format;
}

NicknameCheck checkNickname(const QString& boxText) {
    qsizetype first = 0;
    qsizetype last = boxText.size();
    // Trims by index instead of copying; a box holding only edge characters ends with first ==
    // last and is Empty.
    while (first < last && isNicknameEdge(boxText[first]))
        ++first;
    while (last > first && isNicknameEdge(boxText[last - 1]))
        --last;
    if (first == last) return {NicknameVerdict::Empty, {}};

    // The stored name is GBK bytes; a character GBK lacks would come back as something else.
    std::optional<QByteArray> gbk = codec::toGbk(QStringView(boxText).sliced(first, last - first));
    if (!gbk) return {NicknameVerdict::Unencodable, {}};
    // The byte rules see the encoded name, so two Chinese characters (4 bytes) come back
    // BadLength.
    const NicknameVerdict verdict = checkNicknameBytes(*gbk);
    if (verdict != NicknameVerdict::Accepted) return {verdict, {}};
    return {NicknameVerdict::Accepted, *gbk};
}

QString nicknameMessage(NicknameVerdict verdict) {
    switch (verdict) {
    case NicknameVerdict::BadLength:
        // The range is taken from the constants, so the words stay in step with the length test.
        return QStringLiteral("昵称长度在%1到%2之间!").arg(kNicknameMinBytes).arg(kNicknameMaxBytes);
    case NicknameVerdict::Unencodable:
        return QStringLiteral("昵称包含无法保存的字符!");
    case NicknameVerdict::Unreadable:
        return QStringLiteral("昵称包含无法显示的字符!");
    case NicknameVerdict::Control:
        return QStringLiteral("昵称不能包含制表符、换行等控制字符!");
    case NicknameVerdict::Empty:
    case NicknameVerdict::Accepted:
        break;
    }
    return {};
}

QString nicknameTooShortMessage() {
    // kNicknameMinBytes - 1 makes "longer than 4" mean the same as "at least 5".
    return QStringLiteral("昵称长度必须大于%1!").arg(kNicknameMinBytes - 1);
}

} // namespace game
