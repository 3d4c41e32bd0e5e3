// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cleaner's rules for the elements of a page: which are kept (and as what), which lose only
// their tags and which go with all they hold.
namespace webview::cleaner {

// What becomes of an element of the page.
enum class Kind {
    Flatten, // its content stays, the element goes
    Drop,    // it goes with its content
    Void,    // an element that holds nothing, not shown; what the parser put in it is the page's that follows
    Keep,    // written as the name it maps to, with its checked attributes
    Break,
    Anchor,
    Font,
    Image,
    Table,
    RowGroup, // thead, tbody, tfoot: their rows count as the table's
    Row,
    Cell,
    Head, // only its title and style sheets are read
    Title,
    Style,
};

struct Rule {
    Kind kind;
    const char* writtenAs; // for Keep and Cell
};

// The rule for an element by its (lower-case) name; elements not named are flattened.
Rule ruleFor(const char* name);

} // namespace webview::cleaner
