// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's reading of an HTTP answer, fed from bytes as a socket would hand them over:
// - fed whole, or cut in pieces at places the input itself chooses, it comes to the same end
//   (progress, failure, status, headers, body): no answer depends on how the network split it;
// - a whole answer keeps its bounds: a final status of 200-599, no more headers than allowed, a
//   body no longer than the bound it was given;
// - a failed parser stays failed, whatever comes after.
#include "FuzzCheck.h"

#include "webview/HttpAnswerParser.h"

#include <QList>

#include <algorithm>

namespace {

using webview::HttpAnswerParser;
using Progress = HttpAnswerParser::Progress;

constexpr qint64 kMaxBody = 4096;

// Feeds until the answer is whole or failed; HeadDone asks for another call with nothing new.
Progress feedAll(HttpAnswerParser& parser, QByteArrayView bytes) {
    Progress p = parser.feed(bytes);
    while (p == Progress::HeadDone) p = parser.feed({});
    return p;
}

void finish(HttpAnswerParser& parser) {
    if (parser.progress() == Progress::NeedMore) {
        Progress p = parser.close();
        while (p == Progress::HeadDone) p = parser.feed({});
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte chooses the pieces' length (1..256); the rest is the answer.
    const qsizetype step = qsizetype(data[0]) + 1;
    const QByteArrayView answer = fuzz::bytes(data + 1, size - 1);

    HttpAnswerParser whole(kMaxBody);
    feedAll(whole, answer);
    finish(whole);

    HttpAnswerParser pieces(kMaxBody);
    for (qsizetype at = 0; at < answer.size(); at += step) feedAll(pieces, answer.sliced(at, std::min(step, answer.size() - at)));
    finish(pieces);

    FUZZ_CHECK(whole.progress() == Progress::Done || whole.progress() == Progress::Failed);
    FUZZ_CHECK(pieces.progress() == whole.progress());
    FUZZ_CHECK(pieces.failure() == whole.failure());
    if (whole.progress() == Progress::Done) {
        FUZZ_CHECK(whole.failure() == webview::HttpFailure::None);
        FUZZ_CHECK(whole.status() >= 200 && whole.status() <= 599);
        FUZZ_CHECK(pieces.status() == whole.status());
        FUZZ_CHECK(pieces.headers() == whole.headers());
        FUZZ_CHECK(pieces.body() == whole.body());
        FUZZ_CHECK(whole.headers().size() <= HttpAnswerParser::kMaxHeaders);
        FUZZ_CHECK(whole.body().size() <= kMaxBody);
    } else {
        FUZZ_CHECK(whole.failure() != webview::HttpFailure::None);
        // Nothing more revives it.
        FUZZ_CHECK(whole.feed("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n") == Progress::Failed);
    }
    return 0;
}
