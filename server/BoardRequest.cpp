// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/BoardRequest.h"

#include "online/Protocol.h"

namespace server {

// A key other than page or level is skipped. Page and level keep their defaults (1 and 0) when
// absent.
std::variant<BoardRequest, FieldError> parseBoardRequest(const QByteArray& rawQuery) {
    using online::protocol::kLevelKey, online::protocol::kLevels, online::protocol::kPageKey,
        online::protocol::kPages;
    const auto query = parseQuery(rawQuery);
    if (const auto* error = std::get_if<FieldError>(&query)) return *error;
    BoardRequest request;
    bool seenPage = false, seenLevel = false;
    for (const auto& [key, value] : std::get<QList<QueryItem>>(query)) {
        const bool isPage = key == kPageKey;
        if (!isPage && key != kLevelKey) continue;
        bool& seen = isPage ? seenPage : seenLevel;
        // A repeat is refused even when both values are valid, as in "page=2&page=2".
        if (seen) return FieldError{key, QString::fromUtf8("参数重复")};
        seen = true;
        const auto n = parseDecimal(value);
        // A value that is not decimal fails the same range check, and the message names the range
        // from kPages or kLevels.
        if (isPage && (!n || !kPages.contains(*n)))
            return FieldError{key, QString::fromUtf8("页码应为%1到%2的整数").arg(kPages.min).arg(kPages.max)};
        if (!isPage && (!n || !kLevels.contains(*n)))
            return FieldError{key, QString::fromUtf8("等级应为%1到%2的整数").arg(kLevels.min).arg(kLevels.max)};
        (isPage ? request.page : request.level) = *n;
    }
    return request;
}

} // namespace server
