// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

namespace webview {

// The most attributes libxml2's HTML parser (2.9) could collect for one start tag of this text, or
// a number above `stopAbove` as soon as that is certain. The parser compares each attribute with
// every earlier one of its tag, so a tag of a hundred thousand attributes costs it minutes; pages
// with more than a few are refused before it sees them.
//
// The count is an upper bound: a tag is read, as that parser reads it, from every "<" followed by a
// letter, whether the parser would take it for a tag there or not (in a comment, a script, a quoted
// value of another tag). Readings that reach the same state at the same place go on as one, so the
// text is read once.
int mostAttributesInOneTag(QByteArrayView utf8, int stopAbove);

} // namespace webview
