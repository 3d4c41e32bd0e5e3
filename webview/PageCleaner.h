// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

// Every page the side panel shows is parsed by an HTML parser made for hostile input (libxml2's)
// and rebuilt from a short list of elements and attributes, each value checked: the rich-text
// engine behind the panel is made for trusted text, and never sees the page's own markup.
namespace webview {

// How much a page may hold; a page beyond any bound is refused whole, never cut. The bounds keep
// the parse, the rebuild and the rich-text engine's layout of the largest page that passes within
// a few tens of milliseconds (see the panel's benchmark); the game server's pages use a small
// part of each.
struct PageBounds {
    int elements = 4000;       // elements as parsed, kept, flattened and dropped alike
    int depth = 48;            // elements inside one another
    int tableDepth = 3;        // tables inside one another (the rich-text engine lays out a table
                               // once per level above it, and more than once on each)
    int tableCells = 600;     // cells of every table, spans counted, each inside n tables counted 4^n times
    qsizetype text = 100000;   // characters shown
    qsizetype block = 6000;    // characters of one paragraph or cell, line breaks counted
    int attributesPerTag = 32; // the parser's cost grows with the square of this
    qsizetype styleText = 16384;
    int styleRules = 64;
    int images = 64;
    // What the rich-text engine's layout pays for beyond the characters (see the benchmark):
    int fontFamilies = 4;   // distinct face lists named by the page's styles
    int fontSizes = 8;      // distinct font sizes named by them
    // (counted by LayoutCost, in HTML and plain text alike)
    int directionRuns = 600; // runs of the bidi algorithm, page-wide: changes between left-to-right
                             // text, right-to-left text and the numbers that follow it
    int scriptRuns = 2000;   // changes of script (Han, Latin, Arabic, ...), page-wide
};

struct CleanPage {
    bool refused = false;       // beyond a bound: the panel shows its own page instead
    const char* refusedBy = ""; // which bound, for the curious
    QString html;               // the rebuilt page for the rich-text engine, or its plain text
    bool plainText = false;
    QString title;
    QList<QUrl> images; // the page's same-site images; image i goes by imageName(i)
    bool hidesHorizontalScrollBar = false;
    bool hidesVerticalScrollBar = false;
};

// The name an image goes by in the rebuilt page. It is a name in the program's own compiled-in
// resources, where nothing has it, so that no part of the rich-text engine could turn it into a
// file, a device or an address even if it tried; the view alone maps it to the fetched picture.
QString imageName(int index);
// The index of one of those names; -1 for any other name.
int imageIndex(QStringView name);

// The page's text (already decoded) as the panel shows it. Links are resolved against pageUrl and
// kept only for http, https and fragments of the page itself; images only when they come from
// pageUrl's own site.
CleanPage cleanPage(QStringView text, const QUrl& pageUrl, const PageBounds& bounds = {});

// A text/plain page under the same bounds (each line a block), without the characters the engine
// would take for breaks of its own.
CleanPage cleanPlainText(QStringView text, const PageBounds& bounds = {});

} // namespace webview
