#pragma once

#include "server/ScoreStore.h"
#include "server/UploadRequest.h"

#include <QByteArray>
#include <QString>

// The server's HTML pages, UTF-8, in Chinese. Every text that came from a client is escaped here.
namespace server::pages {

QByteArray home();
QByteArray board(const BoardPage& page, int pageNumber, int level);
QByteArray uploadResult(const Upload& up, const UploadOutcome& outcome);
QByteArray badRequest(const FieldError& error);
QByteArray status(int code, const char* title, const char* text); // 404, 405, 413, 414, 429, 503

} // namespace server::pages
