// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's check of a PNG before Qt's decoder sees it:
// - what it keeps is a PNG no longer than what came (chunks are dropped, never made), and checking
//   that again keeps it as it is (a fixed point) at the same cost;
// - the page's budget is never overdrawn, and a refused image leaves it no fuller than it was.
#include "FuzzCheck.h"

#include "webview/PngCheck.h"

namespace {

constexpr int kMaxSide = 1024;
constexpr qint64 kMaxPixels = 1024 * 1024;
const webview::PngBudget kBudget{4 * kMaxPixels, 8 * 4 * kMaxPixels + 8 * kMaxSide};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView png = fuzz::bytes(data, size);
    webview::PngBudget left = kBudget;
    const QByteArray kept = webview::checkedPng(png, kMaxSide, kMaxPixels, left);
    FUZZ_CHECK(left.pixels >= 0 && left.inflated >= 0);
    FUZZ_CHECK(left.pixels <= kBudget.pixels && left.inflated <= kBudget.inflated);
    if (kept.isEmpty()) return 0;

    FUZZ_CHECK(kept.size() <= png.size());
    FUZZ_CHECK(kept.startsWith("\x89PNG\r\n\x1a\n"));
    webview::PngBudget again = kBudget;
    FUZZ_CHECK(webview::checkedPng(kept, kMaxSide, kMaxPixels, again) == kept);
    FUZZ_CHECK(again.pixels == left.pixels && again.inflated == left.inflated);
    return 0;
}
