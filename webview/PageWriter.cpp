// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/PageWriter.h"

#include "webview/ElementRules.h"
#include "webview/TableShape.h"
#include "webview/WebPage.h"

#include <cstring>

namespace webview::cleaner {

using namespace Qt::StringLiterals;

// Writes the element's start and makes it the current frame.
bool Writer::open(const xmlNode* n, Context childContext, const char* tag, QString attributes, bool block) {
    // With a null tag the element writes nothing of its own, yet its frame still walks its
    // children, so its content stays in the body without the element.
    if (tag) {
        body_ += u'<' + QLatin1String(tag) + attributes + QChar(u'>');
    }
    // The element's start opens a new block for shown_, as its end does when write() pops the
    // frame.
    if (block) shown_.startBlock();
    // The children become the frame that write() walks next, so they are written after this start
    // tag and before the matching close tag.
    stack_.push_back({n->children, childContext, tag, block});
    return true;
}

bool Writer::text(const xmlNode* n, Context context) {
    // A null content is skipped as well and does not end the walk.
    if (context != Context::Flow || !n->content) return true; // text in the head, between rows or cells
    // shown_ appends to body_ and counts what is shown; a false answer means a bound has been
    // passed, and the refusal is named after that bound.
    if (!shown_.write(body_, QString::fromUtf8(reinterpret_cast<const char*>(n->content))))
        return refuse(shown_.exceeded());
    return true;
}

void Writer::titleAndStyle(const xmlNode* n, bool isTitle) {
    QString content;
    // Only direct text and CDATA children are gathered; text inside nested elements is not.
    for (const xmlNode* t = n->children; t; t = t->next) {
        if ((t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE) && t->content)
            content += QString::fromUtf8(reinterpret_cast<const char*>(t->content));
    }
    if (!isTitle) {
        style_ += content + QChar(u'\n');
        return;
    }
    // Only the page's first title is kept; later titles are read and dropped.
    if (titleSeen_) return;
    titleSeen_ = true;
    QString title;
    // Whitespace is collapsed first, then cut to 200 characters, then filtered to kept characters
    // and spaces: "  Home\n  Page " becomes "Home Page".
    for (QChar c : content.simplified().left(200)) {
        if (shown(c) == Shown::Keep || c == u' ') title += c;
    }
    page_.title = title;
}

void Writer::readBody(const xmlNode* n) {
    // Only the first body element sets the page's scroll bars and body attributes.
    if (bodySeen_) return;
    bodySeen_ = true;
    if (hasAttribute(n, "style")) {
        const style::Declarations d = style::declarations(attribute(n, "style"), &fonts_);
        page_.hidesHorizontalScrollBar = d.hidesHorizontalScrollBar;
        page_.hidesVerticalScrollBar = d.hidesVerticalScrollBar;
        if (!d.css.isEmpty()) put(bodyAttributes_, "style", d.css);
    }
    if (const auto c = style::colour(attribute(n, "bgcolor"))) put(bodyAttributes_, "bgcolor", *c);
}

bool Writer::image(const xmlNode* n) {
    const QUrl url = pageUrl_.resolved(QUrl(attribute(n, "src").trimmed()));
    // An image the panel will not fetch, or one from another site, is left out without counting
    // against the image bound.
    if (!panelFetches(url) || !sameSite(url, pageUrl_)) return true;
    // The count rises before duplicates are merged, so two tags with the same src count as two
    // against bounds_.images.
    if (++images_ > bounds_.images) return refuse("images");
    // The same address shares one index: two tags naming the same image both get imageName(0) when
    // it is the first, and page_.images holds it once.
    qsizetype index = page_.images.indexOf(url);
    if (index < 0) {
        index = page_.images.size();
        page_.images << url;
    }
    QString attributes;
    put(attributes, "src", imageName(int(index)));
    attributes += imageSizeAttributes(n);
    body_ += u"<img"_s + attributes + commonAttributes(n) + QChar(u'>');
    // An image counts as one shown character.
    return addShown(1);
}

bool Writer::anchor(const xmlNode* n) {
    const QString attributes = anchorAttributes(n, pageUrl_);
    // A link with no attributes kept is written as its content alone.
    if (attributes.isEmpty()) return open(n, Context::Flow, nullptr, {}, false);
    return open(n, Context::Flow, "a", attributes + commonAttributes(n), false);
}

// A table is written only when it has a row with a cell; its spans and cells count against the
// bounds before any of it is written.
bool Writer::table(const xmlNode* n) {
    // The depth rises before the check; write() lowers it when the table's frame closes, and a
    // table left out here lowers it itself, since it pushes no frame.
    if (++tableDepth_ > bounds_.tableDepth) return refuse("table depth");
    const TableShape shape = tableShape(n);
    if (shape.rows == 0) {
        --tableDepth_;
        return true; // nothing to show: left out with whatever else it holds
    }
    // The cost adds up over every table of the page, so many small tables can pass the bound
    // together.
    tableCells_ += shape.cost(tableDepth_);
    if (tableCells_ > bounds_.tableCells) return refuse("table cells");
    return open(n, Context::Table, "table", tableAttributes(n) + commonAttributes(n), true);
}

bool Writer::visit(const xmlNode* n, Context context) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) return text(n, context);
    if (n->type != XML_ELEMENT_NODE) return true; // comments, processing instructions
    const Rule rule = ruleFor(reinterpret_cast<const char*>(n->name));
    // In the head only the title and the style sheets count; in a table only rows and groups of
    // rows, in those only rows (what table() counted), in rows only cells.
    if (context == Context::Head && rule.kind != Kind::Title && rule.kind != Kind::Style) return true;
    if (context == Context::Table && rule.kind != Kind::Row && rule.kind != Kind::RowGroup) return true;
    if (context == Context::RowGroup && rule.kind != Kind::Row) return true;
    if (context == Context::Row && rule.kind != Kind::Cell) return true;
    switch (rule.kind) {
    case Kind::Drop:
        return true;
    case Kind::Void:
        // No tag is written, but any children are still walked in the same context.
        return open(n, context, nullptr, {}, false);
    case Kind::Head:
        return open(n, Context::Head, nullptr, {}, false);
    case Kind::Flatten:
        if (isElement(n, "body")) readBody(n);
        return open(n, context, nullptr, {}, false);
    case Kind::Keep: {
        QString attributes = commonAttributes(n);
        // Only elements written as p or div take block attributes and start new blocks.
        const bool block = std::strcmp(rule.writtenAs, "p") == 0 || std::strcmp(rule.writtenAs, "div") == 0;
        if (block) attributes += blockAttributes(n);
        return open(n, Context::Flow, rule.writtenAs, attributes, block);
    }
    case Kind::Break:
        body_ += u"<br>";
        return addShown(1);
    case Kind::Anchor:
        return anchor(n);
    case Kind::Font: {
        const auto c = style::colour(attribute(n, "color"));
        // A font with no usable colour is reduced to its content.
        if (!c) return open(n, Context::Flow, nullptr, {}, false);
        QString attributes;
        put(attributes, "color", *c);
        return open(n, Context::Flow, "font", attributes, false);
    }
    case Kind::Image:
        return image(n);
    case Kind::Table:
        // A table met directly in a table, row group or row is dropped together with its content.
        if (context != Context::Flow) return true;
        return table(n);
    case Kind::RowGroup:
        if (context != Context::Table) return open(n, context, nullptr, {}, false);
        return open(n, Context::RowGroup, nullptr, {}, false);
    case Kind::Row: {
        if (context != Context::Table && context != Context::RowGroup)
            return open(n, context, nullptr, {}, false);
        // A row with no cell is dropped with its content.
        if (!hasCell(n)) return true;
        return open(n, Context::Row, "tr", commonAttributes(n) + rowAttributes(n), true);
    }
    case Kind::Cell: {
        // A cell outside a row is kept as a block of its own.
        if (context != Context::Row) return open(n, Context::Flow, "div", commonAttributes(n), true);
        return open(n, Context::Flow, rule.writtenAs, commonAttributes(n) + cellAttributes(n), true);
    }
    case Kind::Title:
    case Kind::Style:
        titleAndStyle(n, rule.kind == Kind::Title);
        // Checked after every title or style element, though only style elements add to style_.
        if (style_.size() > bounds_.styleText) return refuse("style");
        return true;
    }
    return true;
}

bool Writer::write(const xmlNode* root) {
    // The root frame's next child is the root itself, so the root is the first node visited, in
    // flow.
    stack_.push_back({root, Context::Flow, nullptr, false});
    while (!stack_.empty()) {
        Frame& top = stack_.back();
        if (!top.next) {
            // A copy, because pop_back() leaves `top` dangling.
            const Frame done = top;
            stack_.pop_back();
            if (done.closeTag) body_ += u"</"_s + QLatin1String(done.closeTag) + QChar(u'>');
            if (done.block) shown_.startBlock();
            if (done.closeTag && std::strcmp(done.closeTag, "table") == 0) --tableDepth_;
            continue;
        }
        const xmlNode* n = top.next;
        top.next = n->next; // before visit(), which may push a frame and move `top`
        // A refusal ends the walk at once, leaving body_ only partly written.
        if (!visit(n, top.context)) return false;
    }
    return true;
}

} // namespace webview::cleaner
