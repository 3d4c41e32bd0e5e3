// SPDX-License-Identifier: GPL-3.0-or-later
// The style subset, for a page's style attributes, style sheets and colours (the input as UTF-8):
// - what it writes back is of its own form: colours "#rrggbb", nothing that names a resource or
//   leaves the declaration (url(, @import, expression(, a backslash, '<', a comment);
// - it is a fixed point: the written declarations, sheet and colour read back as themselves, with
//   the same faces and sizes named (and overflow, which becomes the body's scroll bars, gone).
#include "FuzzCheck.h"

#include "webview/StyleSubset.h"

#include <QRegularExpression>

namespace {

void ownForm(const QString& css) {
    FUZZ_CHECK(fuzz::isWellFormed(css));
    for (const char* foreign : {"url(", "@", "expression(", "\\", "<", "/*"})
        FUZZ_CHECK(!css.contains(QLatin1String(foreign), Qt::CaseInsensitive));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace style = webview::style;
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));

    if (const std::optional<QString> c = style::colour(text)) {
        static const QRegularExpression rrggbb(QStringLiteral("^#[0-9a-f]{6}$"));
        FUZZ_CHECK(rrggbb.match(*c).hasMatch());
        FUZZ_CHECK(style::colour(*c) == c);
    }

    style::FontUse use;
    const style::Declarations d = style::declarations(text, &use);
    ownForm(d.css);
    style::FontUse useAgain;
    const style::Declarations again = style::declarations(d.css, &useAgain);
    FUZZ_CHECK(again.css == d.css);
    // overflow goes to the body's scroll bars, never into the written declarations.
    FUZZ_CHECK(!again.hidesHorizontalScrollBar && !again.hidesVerticalScrollBar);
    FUZZ_CHECK(useAgain.families == use.families && useAgain.sizes == use.sizes);

    constexpr int kRules = 64;
    if (const std::optional<QString> sheet = style::styleSheet(text, kRules)) {
        ownForm(*sheet);
        FUZZ_CHECK(style::styleSheet(*sheet, kRules) == sheet);
    }
    return 0;
}
