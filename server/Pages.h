// SPDX-License-Identifier: GPL-3.0-or-later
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
QByteArray badRequest(const FieldError& error);                   // an upload's field
QByteArray badBoardRequest(const FieldError& error);              // a leaderboard's parameter
QByteArray status(int code, const char* title, const char* text); // 404, 405, 413, 414, 429, 503

// Header lines every answer carries: the pages run no script and load nothing (their one style
// sheet is named by its hash), are not to be guessed at as another type, and are never framed.
const QByteArray& securityHeaders();

} // namespace server::pages
