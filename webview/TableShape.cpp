// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/TableShape.h"

#include "webview/ElementRules.h"
#include "webview/KeptAttributes.h"

#include <algorithm>

namespace webview::cleaner {

// The weight is 4 to the power depth-1 (1, 4, 16, ...), and rows + tallest - 1 leaves room for a
// row span that reaches past the last row. For example, 3 rows, a tallest span of 2 and 4 columns
// at depth 2 cost (3 + 2 - 1) * 4 * 4 = 64.
int TableShape::cost(int depth) const {
    int weight = 1;
    for (int level = 1; level < depth; ++level)
        weight *= 4;
    return (rows + tallest - 1) * columns * weight;
}

TableShape tableShape(const xmlNode* n) {
    TableShape shape;
    const auto countRow = [&shape](const xmlNode* row) {
        int width = 0;
        for (const xmlNode* c = row->children; c; c = c->next) {
            if (!isElement(c, "td") && !isElement(c, "th")) continue;
            // A colspan or rowspan for which number() gives no value counts as 1.
            width += number(attribute(c, "colspan"), 1, 16, false).value_or(QStringLiteral("1")).toInt();
            shape.tallest = std::max(
                shape.tallest, number(attribute(c, "rowspan"), 1, 16, false).value_or(QStringLiteral("1")).toInt());
        }
        // A tr without td or th adds no row and does not widen the table.
        if (width > 0) ++shape.rows;
        shape.columns = std::max(shape.columns, width);
    };
    // Only the table's own tr children and the tr children of its row groups count, so rows of a
    // table nested in a cell are left to that table's own shape.
    for (const xmlNode* c = n->children; c; c = c->next) {
        if (isElement(c, "tr")) countRow(c);
        if (c->type == XML_ELEMENT_NODE &&
            ruleFor(reinterpret_cast<const char*>(c->name)).kind == Kind::RowGroup) {
            for (const xmlNode* r = c->children; r; r = r->next) {
                if (isElement(r, "tr")) countRow(r);
            }
        }
    }
    return shape;
}

// The loop stops at the first td or th.
bool hasCell(const xmlNode* row) {
    bool found = false;
    for (const xmlNode* c = row->children; c && !found; c = c->next)
        found = isElement(c, "td") || isElement(c, "th");
    return found;
}

} // namespace webview::cleaner
