// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/HttpResponse.h"

#include "server/Pages.h"

namespace server {
namespace {

// Maps a status code to its reason phrase. Any code not listed gets the generic "Error", so a new
// status needs a case here to read properly.
const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 429:
        return "Too Many Requests";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

} // namespace

QByteArray serialize(const HttpResponse& response, bool head, bool close) {
    QByteArray out;
    // Reserves 512 bytes for the status line and headers, plus the body unless HEAD. More or
    // longer headers just grow the buffer.
    out.reserve(512 + (head ? 0 : response.body.size()));
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    // Content-Length is always the body's real size, even when HEAD leaves the body out.
    out += "Content-Type: " + response.contentType +
           "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
           "\r\nCache-Control: no-store\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    // The shared security lines follow the caller's own headers on every answer.
    out += pages::securityHeaders();
    if (close) out += "Connection: close\r\n";
    out += "\r\n";
    if (!head) out += response.body;
    return out;
}

} // namespace server
