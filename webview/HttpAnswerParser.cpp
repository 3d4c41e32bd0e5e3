// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/HttpAnswerParser.h"

#include <algorithm>

namespace webview {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}

bool isDigits(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isDigit);
}

// tchar of RFC 9110: what a header's name and a chunk extension's name are made of.
bool isTokenChar(char c) {
    if (isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The extensions after a chunk's size: *( BWS ";" BWS name [ BWS "=" BWS ( token / quoted-string ) ] ).
// Nothing reads them; checked all the same, so that a chunk line is either HTTP's or refused.
bool isChunkExtensions(QByteArrayView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    const auto token = [&] {
        const qsizetype start = i;
        while (i < n && isTokenChar(text[i]))
            ++i;
        return i > start;
    };
    while (true) {
        if (i == n) return true;
        skipBlanks(); // blanks only before a ";"
        if (i == n || text[i] != ';') return false;
        ++i;
        skipBlanks();
        if (!token()) return false;
        skipBlanks();
        if (i == n || text[i] != '=') continue;
        ++i;
        skipBlanks();
        if (i < n && text[i] == '"') {
            for (++i;; ++i) {
                if (i == n) return false;
                const auto c = uchar(text[i]);
                if (c == '"') break;
                if (c == '\\') {
                    if (++i == n) return false;
                    const auto quoted = uchar(text[i]);
                    if (quoted < 0x20 ? quoted != '\t' : quoted == 0x7f) return false;
                } else if (c < 0x20 ? c != '\t' : c == 0x7f) {
                    return false;
                }
            }
            ++i;
        } else if (!token()) {
            return false;
        }
    }
}

} // namespace

QByteArray HttpAnswerParser::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers_) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

HttpAnswerParser::Progress HttpAnswerParser::feed(QByteArrayView bytes) {
    if (progress_ == Progress::Done || progress_ == Progress::Failed) return progress_;
    if (!bytes.isEmpty()) {
        fedAny_ = true;
        buffer_.append(bytes);
    }
    progress_ = parse();
    // What was taken goes once per call, not once per line.
    const qsizetype taken = std::min(taken_, buffer_.size());
    buffer_.remove(0, taken);
    scanned_ = std::max<qsizetype>(0, scanned_ - taken);
    taken_ = 0;
    if (progress_ == Progress::Done || progress_ == Progress::Failed) buffer_.clear();
    return progress_;
}

HttpAnswerParser::Progress HttpAnswerParser::close() {
    if (feed({}) != Progress::NeedMore) return progress_;
    switch (state_) {
    case State::StatusLine:
        // Not a byte of an answer: the server hung up, as a closed port would.
        return fail(fedAny_ ? HttpFailure::Truncated : HttpFailure::Unreachable);
    case State::Body:
        // Without a length the body ends where the connection does.
        return contentLength_ < 0 ? done() : fail(HttpFailure::Truncated);
    default:
        return fail(HttpFailure::Truncated);
    }
}

HttpAnswerParser::Progress HttpAnswerParser::fail(HttpFailure failure) {
    failure_ = failure;
    state_ = State::End;
    progress_ = Progress::Failed;
    return progress_;
}

HttpAnswerParser::Progress HttpAnswerParser::done() {
    state_ = State::End;
    progress_ = Progress::Done;
    return progress_;
}

bool HttpAnswerParser::takeLine(QByteArray& line, qsizetype maxBytes) {
    // A line that arrives a byte at a time is looked through once, not once per byte.
    const qsizetype end = buffer_.indexOf('\n', std::max(taken_, scanned_));
    if (end < 0) {
        scanned_ = buffer_.size();
        if (buffer_.size() - taken_ > maxBytes) fail(HttpFailure::Malformed);
        return false;
    }
    if (end - taken_ > maxBytes) {
        fail(HttpFailure::Malformed);
        return false;
    }
    line = buffer_.sliced(taken_, end - taken_);
    if (line.endsWith('\r')) line.chop(1);
    taken_ = end + 1;
    return true;
}

HttpAnswerParser::Progress HttpAnswerParser::parse() {
    // Lines and body bytes are taken by moving a mark, so a call costs what its bytes hold, never
    // their square.
    QByteArray line;
    while (progress_ != Progress::Failed) {
        switch (state_) {
        case State::StatusLine: {
            if (!takeLine(line, kMaxLineBytes)) {
                if (progress_ == Progress::Failed) return progress_;
                // An answer of HTTP/0.9 (a bare body) or of another protocol is refused as soon as
                // its first bytes show it, not taken for one whose status line is still on its way.
                const QByteArrayView pending = QByteArrayView(buffer_).sliced(taken_);
                const QByteArrayView prefix("HTTP/1.");
                if (!(pending.size() == 1 && pending[0] == '\r') &&
                    !prefix.startsWith(pending.first(std::min(pending.size(), prefix.size()))))
                    return fail(HttpFailure::Malformed);
                return Progress::NeedMore;
            }
            if (!statusLine(line)) return progress_;
            break;
        }
        case State::Headers:
        case State::Trailers: {
            if (!takeLine(line, kMaxLineBytes))
                return progress_ == Progress::Failed ? progress_ : Progress::NeedMore;
            if (!line.isEmpty()) {
                if (!headerLine(line)) return progress_;
                break;
            }
            if (state_ == State::Trailers) return done();
            const Progress head = headDone();
            if (head != Progress::NeedMore) return head;
            break;
        }
        case State::Body: {
            if (contentLength_ > maxBody_) return fail(HttpFailure::TooLarge);
            qsizetype take = buffer_.size() - taken_;
            if (contentLength_ >= 0) take = qsizetype(std::min<qint64>(take, contentLength_ - body_.size()));
            if (body_.size() + take > maxBody_) return fail(HttpFailure::TooLarge);
            body_.append(QByteArrayView(buffer_).sliced(taken_, take));
            taken_ += take;
            if (contentLength_ >= 0 && body_.size() == contentLength_) return done();
            return Progress::NeedMore;
        }
        case State::ChunkSize:
            if (!takeLine(line, kMaxChunkLineBytes))
                return progress_ == Progress::Failed ? progress_ : Progress::NeedMore;
            if (!chunkSizeLine(line)) return progress_;
            break;
        case State::ChunkData: {
            if (buffer_.size() == taken_) return Progress::NeedMore;
            const qsizetype take = qsizetype(std::min<qint64>(buffer_.size() - taken_, chunkLeft_));
            body_.append(QByteArrayView(buffer_).sliced(taken_, take));
            taken_ += take;
            chunkLeft_ -= take;
            if (chunkLeft_ == 0) state_ = State::ChunkEnd;
            break;
        }
        case State::ChunkEnd:
            // Nothing but the line end: "\r\n", or "\n" alone.
            if (!takeLine(line, 1)) return progress_ == Progress::Failed ? progress_ : Progress::NeedMore;
            if (!line.isEmpty()) return fail(HttpFailure::Malformed);
            state_ = State::ChunkSize;
            break;
        case State::End:
            return done();
        }
    }
    return progress_;
}

bool HttpAnswerParser::statusLine(const QByteArray& line) {
    headerBytes_ += int(line.size()) + 2;
    if (headerBytes_ > kMaxHeaderBytes) return fail(HttpFailure::Malformed), false;
    if (line.isEmpty()) return true; // blank lines before an answer are tolerated
    // "HTTP/1.1 200 OK", "HTTP/1.0 404" (the reason may be left out, its blank too)
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !isDigit(line[7]) || line[8] != ' ' ||
        !isDigits(QByteArrayView(line).sliced(9, 3)) || (line.size() > 12 && line[12] != ' ') ||
        line.contains('\r') || line.contains('\0'))
        return fail(HttpFailure::Malformed), false;
    const int status = QByteArrayView(line).sliced(9, 3).toInt();
    if (status < 100 || status > 599) return fail(HttpFailure::Malformed), false;
    status_ = status;
    http10_ = line[7] == '0';
    reason_ = line.mid(13);
    headers_.clear();
    state_ = State::Headers;
    return true;
}

bool HttpAnswerParser::headerLine(const QByteArray& line) {
    headerBytes_ += int(line.size()) + 2;
    if (headerBytes_ > kMaxHeaderBytes) return fail(HttpFailure::Malformed), false;
    // A name of token characters right before the colon: a line folded onto the one before, or
    // "Content-Length : 5", is not a header this client guesses at.
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 || !std::all_of(line.begin(), line.begin() + colon, isTokenChar) || line.contains('\r') ||
        line.contains('\0'))
        return fail(HttpFailure::Malformed), false;
    if (state_ == State::Trailers) return true; // checked, never read
    if (headers_.size() >= kMaxHeaders) return fail(HttpFailure::Malformed), false;
    headers_.append({line.left(colon), line.mid(colon + 1).trimmed()});
    return true;
}

HttpAnswerParser::Progress HttpAnswerParser::headDone() {
    if (status_ < 200) {
        // An interim answer (100 Continue, 103 Early Hints): the real one follows, a few at most.
        // Nothing asked to switch protocols.
        if (status_ == 101 || ++interimAnswers_ > kMaxInterimAnswers) return fail(HttpFailure::Malformed);
        state_ = State::StatusLine;
        return Progress::NeedMore;
    }
    // These never have a body, whatever their headers say about one.
    if (status_ == 204 || status_ == 304) {
        state_ = State::End;
        return Progress::HeadDone;
    }
    bool chunked = false;
    QList<QByteArray> codings;
    for (const auto& [key, value] : headers_) {
        if (key.compare("Transfer-Encoding", Qt::CaseInsensitive) != 0) continue;
        // HTTP/1.0 has no transfer codings: such an answer's framing cannot be trusted.
        if (http10_) return fail(HttpFailure::Malformed);
        for (const QByteArray& coding : value.split(',')) {
            if (!coding.trimmed().isEmpty()) codings << coding.trimmed().toLower();
        }
        chunked = true;
    }
    // Only chunked is understood: anything layered on it was never asked for.
    if (chunked && codings != QList<QByteArray>{"chunked"}) return fail(HttpFailure::Malformed);
    // With chunked, the chunks say where the body ends, whatever a Content-Length says.
    for (const auto& [key, value] : headers_) {
        if (chunked || key.compare("Content-Length", Qt::CaseInsensitive) != 0) continue;
        if (!isDigits(value) || value.size() > 15 ||
            (contentLength_ >= 0 && contentLength_ != value.toLongLong()))
            return fail(HttpFailure::Malformed);
        contentLength_ = value.toLongLong();
    }
    state_ = chunked ? State::ChunkSize : contentLength_ == 0 ? State::End : State::Body;
    return Progress::HeadDone;
}

bool HttpAnswerParser::chunkSizeLine(const QByteArray& line) {
    // 1*HEXDIG and nothing else before the extensions: no sign, no "0x", no blanks of its own.
    qsizetype digits = 0;
    while (digits < line.size() && isHexDigit(line[digits]))
        ++digits;
    if (digits == 0 || !isChunkExtensions(QByteArrayView(line).sliced(digits)))
        return fail(HttpFailure::Malformed), false;
    qsizetype zeros = 0;
    while (zeros < digits - 1 && line[zeros] == '0')
        ++zeros;
    chunkExtraBytes_ += line.size() - (digits - zeros);
    if (chunkExtraBytes_ > kMaxChunkExtraBytes) return fail(HttpFailure::Malformed), false;
    // Summed digit by digit against what the body may still take, so that no size overflows.
    const qint64 room = maxBody_ - body_.size();
    qint64 size = 0;
    for (qsizetype i = zeros; i < digits; ++i) {
        size = size * 16 + hexValue(line[i]);
        if (size > room) return fail(HttpFailure::TooLarge), false;
    }
    chunkLeft_ = size;
    state_ = size == 0 ? State::Trailers : State::ChunkData;
    return true;
}

} // namespace webview
