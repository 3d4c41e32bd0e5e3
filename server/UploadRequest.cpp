// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/UploadRequest.h"

#include "game/Nickname.h"
#include "online/CheckValues.h"
#include "online/Protocol.h"

#include <QList>

#include <algorithm>
#include <array>
#include <limits>

namespace server {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

using namespace online::protocol;
using Field = UploadKey;
constexpr int FieldCount = UploadKeyCount;

FieldError error(Field f, const char* reason) {
    return {kUploadKeys[f], QString::fromUtf8(reason)};
}

FieldError outOfRange(Field f, Range r) {
    return {kUploadKeys[f], QString::fromUtf8("超出范围（%1到%2）").arg(r.min).arg(r.max)};
}

// The game's own rule and words, so that the game refuses with a reason whatever would be refused
// here, and a refusal reads the same on both sides.
std::variant<QString, FieldError> decodeNickname(const QByteArray& bytes) {
    QString name;
    const game::NicknameVerdict verdict = game::checkNicknameBytes(bytes, &name);
    if (verdict == game::NicknameVerdict::Accepted) return name;
    return FieldError{kUploadKeys[Nam], game::nicknameMessage(verdict)};
}

// An optional '-' and one or more digits, of any length.
bool isDecimalText(QByteArrayView text) {
    if (text.startsWith('-')) text = text.sliced(1);
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::optional<QByteArray> percentDecode(QByteArrayView encoded) {
    QByteArray out;
    out.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c != '%') {
            out.append(c);
            continue;
        }
        if (i + 2 >= encoded.size()) return std::nullopt;
        const int hi = hexDigit(encoded[i + 1]);
        const int lo = hexDigit(encoded[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.append(char(hi * 16 + lo));
        i += 2;
    }
    return out;
}

std::optional<int> parseDecimal(QByteArrayView text) {
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == '-';
    if (negative) ++i;
    if (i == text.size()) return std::nullopt;
    // Leading zeros are a number all the same; only the value's size is bounded, as it is read.
    constexpr long long kBeyond = 1LL << 31;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        v = std::min(v * 10 + (text[i] - '0'), kBeyond + 1);
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return int(v);
}

std::variant<QList<QueryItem>, FieldError> parseQuery(const QByteArray& rawQuery) {
    QList<QueryItem> items;
    for (const QByteArray& pieceBytes : rawQuery.split('&')) {
        const QByteArrayView piece(pieceBytes);
        if (piece.isEmpty()) continue;
        const qsizetype eq = piece.indexOf('=');
        const QByteArrayView rawKey = eq < 0 ? piece : piece.first(eq);
        const QByteArrayView rawValue = eq < 0 ? QByteArrayView() : piece.sliced(eq + 1);
        const std::optional<QByteArray> key = percentDecode(rawKey);
        if (!key) return FieldError{rawKey.toByteArray(), QString::fromUtf8("参数名的百分号编码无效")};
        const std::optional<QByteArray> value = percentDecode(rawValue);
        if (!value) return FieldError{*key, QString::fromUtf8("百分号编码无效")};
        items.append({*key, *value});
    }
    return items;
}

std::variant<Upload, FieldError> parseUpload(const QByteArray& rawQuery, const UploadRules& rules) {
    const auto query = parseQuery(rawQuery);
    if (const auto* e = std::get_if<FieldError>(&query)) return *e;
    std::array<std::optional<QByteArray>, FieldCount> values;
    for (const QueryItem& item : std::get<QList<QueryItem>>(query)) {
        int field = 0;
        while (field < FieldCount && item.key != kUploadKeys[field])
            ++field;
        if (field == FieldCount) return FieldError{item.key, QString::fromUtf8("未知参数")};
        if (values[field]) return error(Field(field), "参数重复");
        values[field] = item.value;
    }
    for (int f = 0; f < FieldCount; ++f) {
        if (!values[f]) return error(Field(f), "缺少参数");
    }

    const auto timeRange = [&rules] {
        return FieldError{kUploadKeys[MinTime], QString::fromUtf8("用时超出范围（应为%1或%2到%3秒）")
                                                    .arg(kNoBestTime)
                                                    .arg(rules.minPlausibleTime)
                                                    .arg(kBestTimes.max)};
    };
    std::array<int, FieldCount> numbers{};
    for (int f = Uid; f < FieldCount; ++f) {
        const std::optional<int> n = parseDecimal(*values[f]);
        if (!n) {
            // A time of more digits than a 32-bit count holds is a number all the same, just too long.
            if (f == MinTime && isDecimalText(*values[f])) return timeRange();
            return error(Field(f), "不是十进制整数");
        }
        numbers[f] = *n;
    }
    Upload up;
    up.uid = numbers[Uid];
    up.level = numbers[Level];
    up.minTime = numbers[MinTime];
    up.abc1 = numbers[Abc1];
    up.abc2 = numbers[Abc2];
    up.abc3 = numbers[Abc3];
    if (!kUids.contains(up.uid)) return outOfRange(Uid, kUids);
    if (!kLevels.contains(up.level)) return outOfRange(Level, kLevels);
    if (up.minTime != kNoBestTime) {
        if (up.minTime > kBestTimes.max) return timeRange();
        if (up.minTime < rules.minPlausibleTime)
            return FieldError{kUploadKeys[MinTime], QString::fromUtf8("用时不可信（应为%1或至少%2秒）")
                                                        .arg(kNoBestTime)
                                                        .arg(rules.minPlausibleTime)};
    }
    if (!kAbc3.contains(up.abc3)) return outOfRange(Abc3, kAbc3);

    auto name = decodeNickname(*values[Nam]);
    if (auto* e = std::get_if<FieldError>(&name)) return *e;
    up.nickname = std::get<QString>(name);

    if (online::checkValue1(up.level, up.minTime) != up.abc1) return error(Abc1, "校验值不符");
    if (online::checkValue2(up.minTime) != up.abc2) return error(Abc2, "校验值不符");
    return up;
}

} // namespace server
