// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

// The few CSS properties the panel's pages use, with every value parsed and written back in a form
// of ours: a page's own text never reaches the rich-text engine's style code, so nothing in it can
// name a resource (url(), @import) or lean on that code's corners.
namespace webview::style {

// "#rrggbb" for "#rgb", "#rrggbb" or a colour name; nothing for anything else.
std::optional<QString> colour(QStringView value);

// A class name as a page may give it: a letter, "_" or "-" first, then letters, digits, "_" and "-";
// at most 32 characters.
bool isClassName(QStringView name);

struct Declarations {
    QString css; // the kept declarations, "name:value;" each
    bool hidesHorizontalScrollBar = false;
    bool hidesVerticalScrollBar = false;
};
// The faces and sizes a page names, as kept. Each distinct one costs the rich-text engine a look-up
// of the face (with its fallbacks, when the system lacks it) and fonts made at that size, which a
// page of thousands of them turns into seconds: the cleaner bounds how many a page may name.
struct FontUse {
    QSet<QString> families;
    QSet<QString> sizes;
};

// The declarations of a style attribute ("color:red; font-size:9pt"); the faces and sizes kept
// are added to `use` when given.
Declarations declarations(QStringView text, FontUse* use = nullptr);

// A style sheet cut down to rules of simple selectors (an element the panel keeps, .class or
// element.class) and the declarations above. Nothing when it holds more than maxRules such rules.
std::optional<QString> styleSheet(QStringView text, int maxRules, FontUse* use = nullptr);

} // namespace webview::style
