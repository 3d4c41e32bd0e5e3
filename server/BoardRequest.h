// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "server/UploadRequest.h"

#include <QByteArray>

#include <variant>

namespace server {

// Which leaderboard page a request asks for.
struct BoardRequest {
    int page = 1;
    int level = 0; // 0: every level
    bool operator==(const BoardRequest&) const = default;
};

// `rawQuery` as it came on the request line. "page" and "level" at most once each, in range; other
// parameters (a browser's cache breaker, say) change nothing on a read-only page.
std::variant<BoardRequest, FieldError> parseBoardRequest(const QByteArray& rawQuery);

} // namespace server
