// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

namespace webview {

// How one HTTP exchange of the side panel ended; each value is a text of the panel's own.
enum class HttpFailure {
    None,
    Unreachable, // refused, host unknown, closed before a byte of an answer, network down
    TimedOut,    // no complete answer before the deadline
    TooLarge,    // the body (said or sent) beyond the bound
    Truncated,   // the connection closed before the answer it announced was whole
    Malformed,   // not an HTTP/1.x answer, or beyond a bound of its framing
};

// The answer to one GET over HTTP/1.1, read from its bytes as they arrive, however they are cut.
// The server is treated as hostile: whatever it sends, the parser holds at most one line beyond
// what it was fed, and the bytes it accepts are bounded by the body's bound plus a few framing
// bounds (head, chunk lines, trailers), so no stream of bytes keeps it busy without the body
// growing. It refuses what HTTP/1.1 does not allow rather than guess: a status line that is not
// "HTTP/1.x" with a code of 100-599, a header name that is not a token, a chunk size that is not
// plain hex digits, a transfer coding other than chunked. The connection is never reused, so a
// body without a length ends where the connection does.
class HttpAnswerParser {
public:
    // A status or header line: a Location of tens of kilobytes is still an answer to show.
    static constexpr int kMaxLineBytes = 64 * 1024;
    static constexpr int kMaxHeaders = 100;
    static constexpr int kMaxHeaderBytes = 64 * 1024; // status lines, headers and trailers together
    static constexpr int kMaxInterimAnswers = 4;      // 100 Continue and the like before the answer
    static constexpr int kMaxChunkLineBytes = 4096;   // a chunk's size with its extensions
    // What the chunk lines carry beyond their sizes' digits (extensions, leading zeros), all of
    // them together: with it, the framing of a chunked body is a few bytes per byte of the body.
    static constexpr int kMaxChunkExtraBytes = 64 * 1024;

    enum class Progress {
        NeedMore, // fed whole, the answer goes on
        HeadDone, // the final answer's head is in; feed() again (with nothing new, if need be) goes on
        Done,     // the answer is whole: failure() is None
        Failed,   // see failure()
    };

    explicit HttpAnswerParser(qint64 maxBody) : maxBody_(maxBody) {}

    // Takes all of `bytes` and parses up to the next step. After HeadDone, the rest of what was fed
    // is kept, and the next call (with more bytes or none) goes on from there. Once Done or Failed,
    // bytes are ignored.
    Progress feed(QByteArrayView bytes);
    // The connection closed: the end of a body without a length, or of an answer cut short.
    Progress close();

    Progress progress() const { return progress_; }
    HttpFailure failure() const { return failure_; }
    int status() const { return status_; } // of the final answer once HeadDone; 0 before any
    const QByteArray& reasonPhrase() const { return reason_; }
    // The final answer's headers as sent, the value trimmed; trailers are not kept.
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return headers_; }
    // The first header of that name (case ignored); empty when there is none.
    QByteArray header(QByteArrayView name) const;
    const QByteArray& body() const { return body_; }
    // The length the head announced; -1 for chunked or close-delimited.
    qint64 contentLength() const { return contentLength_; }

private:
    enum class State { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, End };

    Progress parse();
    Progress fail(HttpFailure failure);
    Progress done();
    // One line ending in LF (a CR before it dropped) of at most `maxBytes`; false when none is
    // whole yet, or when the parser failed.
    bool takeLine(QByteArray& line, qsizetype maxBytes);
    bool statusLine(const QByteArray& line);
    bool headerLine(const QByteArray& line);
    Progress headDone();
    bool chunkSizeLine(const QByteArray& line);

    qint64 maxBody_;
    QByteArray buffer_; // fed, not parsed yet from taken_ on
    qsizetype taken_ = 0;
    qsizetype scanned_ = 0; // no line ends before this, from taken_ on
    bool fedAny_ = false;
    State state_ = State::StatusLine;
    Progress progress_ = Progress::NeedMore;
    HttpFailure failure_ = HttpFailure::None;
    int status_ = 0;
    bool http10_ = false;
    QByteArray reason_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    int headerBytes_ = 0;
    int interimAnswers_ = 0;
    qint64 contentLength_ = -1;
    qint64 chunkLeft_ = 0;
    qint64 chunkExtraBytes_ = 0;
    QByteArray body_;
};

} // namespace webview
