// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <utility>

namespace server {

// One answer as it goes on the wire. Every answer of the server, its own guard's included, is
// written here, so each carries the same rules for the browser (no script, no sniffing, no framing)
// and says when the connection ends after it.
struct HttpResponse {
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    HttpResponse() = default;
    HttpResponse(int status, QByteArray body, QByteArray contentType = "text/html; charset=utf-8",
                 Headers headers = {})
        : status(status), body(std::move(body)), contentType(std::move(contentType)),
          headers(std::move(headers)) {}

    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/html; charset=utf-8";
    Headers headers; // beyond the ones every answer has
};

// The status line, the headers and, unless `head`, the body. A HEAD answer names the length the
// body would have had. `close`: "Connection: close", and the caller closes after writing it.
QByteArray serialize(const HttpResponse& response, bool head, bool close);

} // namespace server
