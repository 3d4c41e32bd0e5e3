// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "online/Protocol.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <variant>

namespace server {

// One valid score upload, every field checked.
struct Upload {
    int uid = 0;
    int level = 0;
    int minTime = -1; // seconds; -1 = no best time yet
    int abc1 = 0;
    int abc2 = 0;
    int abc3 = 0;
    QString nickname;
};

// Which field was wrong and why, for the 400 page. `field` is raw client text: escape it before showing.
struct FieldError {
    QByteArray field;
    QString reason;
};

// The board's sort key for "no time yet": it ranks after every real time at the same level, so no
// real time may take this value.
constexpr int kNoTimeKey = std::numeric_limits<int32_t>::max();
// The longest best time an upload may carry (see online/Protocol.h) stays below it.
static_assert(online::protocol::kBestTimes.max < kNoTimeKey);

struct UploadRules {
    int minPlausibleTime = 10; // an upload faster than this (other than -1) is refused
};

// Bytes of a percent-encoded URL component; nullopt when an escape is malformed.
// '+' stays '+': the game never sends form encoding.
std::optional<QByteArray> percentDecode(QByteArrayView encoded);

// Decimal int32 text: optional '-', then digits only; anything else or overflow gives nullopt.
std::optional<int> parseDecimal(QByteArrayView text);

// One key=value pair of a query, both percent-decoded.
struct QueryItem {
    QByteArray key;
    QByteArray value;
};

// `rawQuery` is the query exactly as it came on the request line, still percent-encoded. Pairs
// split at '&' (empty ones skipped), in their order; the first malformed escape is the error.
std::variant<QList<QueryItem>, FieldError> parseQuery(const QByteArray& rawQuery);

std::variant<Upload, FieldError> parseUpload(const QByteArray& rawQuery, const UploadRules& rules);

} // namespace server
