// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "webview/LayoutCost.h"
#include "webview/PageCleaner.h"

#include <QString>
#include <QStringView>

namespace webview::cleaner {

// Characters a page's text may show. Runs of white space become one blank, as the engine would
// make them anyway; control characters and the Unicode line and paragraph separators (which the
// engine would take for line breaks and new paragraphs) become blanks or go. So do the explicit
// embeddings, overrides and isolates of bidirectional text: nested, they make the engine's bidi
// algorithm work for each level on every line, and the server's pages need none of them.
enum class Shown { Keep, Blank, Drop };
Shown shown(QChar c);

// Appends text with the characters that would be read as markup escaped (and quotes too, inAttribute).
void appendEscaped(QString& out, QStringView text, bool inAttribute);

// The text a page shows, counted against the page's bounds as it is written: its characters,
// those of the paragraph or cell being written, and what they cost the layout.
class ShownText {
public:
    explicit ShownText(const PageBounds& bounds)
        : bounds_(bounds), layout_(bounds.directionRuns, bounds.scriptRuns) {}

    // A new paragraph or cell starts.
    void startBlock() { blockLength_ = 0; }
    // Counts characters written by the caller; false once beyond a bound, which exceeded() names.
    bool add(qsizetype characters);
    // Appends a text node's characters as shown (runs of blanks as one, escaped); false once beyond a bound.
    bool write(QString& out, QStringView raw);
    const char* exceeded() const { return exceeded_; }

private:
    bool refuse(const char* bound) {
        exceeded_ = bound;
        return false;
    }

    const PageBounds& bounds_;
    LayoutCost layout_;
    qsizetype shownLength_ = 0;
    qsizetype blockLength_ = 0;
    const char* exceeded_ = "";
};

} // namespace webview::cleaner
