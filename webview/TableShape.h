// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <libxml/tree.h>

namespace webview::cleaner {

// The shape of a table as the layout will see it: the rows that hold a cell, the widest of them in
// columns (spans counted) and the tallest row span.
struct TableShape {
    int rows = 0;
    int columns = 0;
    int tallest = 1;

    // The cells the layout pays for, weighed by the tables around it (depth 1 for an outer table):
    // a table inside another is laid out several times over for each one around it.
    int cost(int depth) const;
};

// Reads the table's rows and those of its row groups; what else it holds does not count.
TableShape tableShape(const xmlNode* table);
// Whether a row holds a cell at all; a row without one is left out.
bool hasCell(const xmlNode* row);

} // namespace webview::cleaner
