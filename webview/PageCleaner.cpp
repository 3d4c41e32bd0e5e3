// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/PageCleaner.h"

#include "webview/LayoutCost.h"
#include "webview/StyleSubset.h"
#include "webview/TagScan.h"
#include "webview/WebPage.h"

#include <QHash>

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace webview {
namespace {

using namespace Qt::StringLiterals;

const QString kImagePrefix = QStringLiteral(":/sorvika-panel-image/");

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

Rule ruleFor(const char* name) {
    static const QHash<QByteArray, Rule> rules = [] {
        QHash<QByteArray, Rule> r{
            {"p", {Kind::Keep, "p"}},
            {"div", {Kind::Keep, "div"}},
            {"span", {Kind::Keep, "span"}},
            {"b", {Kind::Keep, "b"}},
            {"strong", {Kind::Keep, "b"}},
            {"i", {Kind::Keep, "i"}},
            {"em", {Kind::Keep, "i"}},
            {"code", {Kind::Keep, "code"}},
            {"tt", {Kind::Keep, "code"}},
            {"br", {Kind::Break, nullptr}},
            {"a", {Kind::Anchor, nullptr}},
            {"font", {Kind::Font, nullptr}},
            {"img", {Kind::Image, nullptr}},
            {"table", {Kind::Table, nullptr}},
            {"tr", {Kind::Row, nullptr}},
            {"thead", {Kind::RowGroup, nullptr}},
            {"tbody", {Kind::RowGroup, nullptr}},
            {"tfoot", {Kind::RowGroup, nullptr}},
            {"td", {Kind::Cell, "td"}},
            {"th", {Kind::Cell, "th"}},
            {"head", {Kind::Head, nullptr}},
            {"title", {Kind::Title, nullptr}},
            {"style", {Kind::Style, nullptr}},
        };
        // Block elements the panel has no look for become plain blocks, so that their text keeps
        // its lines; other elements it does not know are flattened.
        for (const char* block : {"h1",     "h2",      "h3",      "h4",       "h5",     "h6",         "ul",
                                  "ol",     "li",      "dl",      "dt",       "dd",     "blockquote", "pre",
                                  "center", "section", "article", "header",   "footer", "nav",        "main",
                                  "aside",  "address", "form",    "fieldset", "figure", "figcaption"})
            r.insert(block, {Kind::Keep, "div"});
        // Nothing of these is shown: code, other documents, forms' controls, media, the head's links
        // and the page's idea of its own address.
        for (const char* dropped :
             {"script", "noscript", "template", "iframe", "frame", "frameset", "noframes", "object", "applet",
              "svg", "math", "canvas", "audio", "video", "map", "textarea", "select", "option", "optgroup",
              "caption", "colgroup"})
            r.insert(dropped, {Kind::Drop, nullptr});
        // Elements without content. libxml2 takes some of them (embed, source, track) for containers
        // of everything up to the end of their parent: dropped with that, the rest of the page would go.
        for (const char* empty :
             {"embed", "param", "source", "track", "area", "input", "meta", "link", "base", "col", "hr"})
            r.insert(empty, {Kind::Void, nullptr});
        return r;
    }();
    return rules.value(QByteArray::fromRawData(name, qsizetype(std::strlen(name))), {Kind::Flatten, nullptr});
}

// libxml2's start of an element, counted: the parse stops at the first element beyond the bounds,
// so that a refused page costs no more than the part of it that was read.
struct ParseLimits {
    int maxElements;
    int maxDepth;
    int elements = 0;
    bool exceeded = false;
};

void countedStartElement(void* context, const xmlChar* name, const xmlChar** attributes) {
    auto* parser = static_cast<htmlParserCtxtPtr>(context);
    auto* limits = static_cast<ParseLimits*>(parser->_private);
    if (++limits->elements > limits->maxElements || parser->nodeNr + 1 > limits->maxDepth) {
        limits->exceeded = true;
        xmlStopParser(parser);
        return;
    }
    xmlSAX2StartElement(context, name, attributes);
}

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

bool isElement(const xmlNode* n, const char* name) {
    return n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

QString attribute(const xmlNode* n, const char* name) {
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        if (std::strcmp(reinterpret_cast<const char*>(a->name), name) != 0) continue;
        QString value;
        for (const xmlNode* t = a->children; t; t = t->next) {
            if (t->content) value += QString::fromUtf8(reinterpret_cast<const char*>(t->content));
        }
        return value;
    }
    return QString();
}

bool hasAttribute(const xmlNode* n, const char* name) {
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        if (std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0) return true;
    }
    return false;
}

void appendEscaped(QString& out, QStringView text, bool inAttribute) {
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += u"&amp;";
            break;
        case '<':
            out += u"&lt;";
            break;
        case '>':
            out += u"&gt;";
            break;
        case '"':
            if (inAttribute) {
                out += u"&quot;";
                break;
            }
            Q_FALLTHROUGH();
        default:
            out += c;
        }
    }
}

// Characters a page's text may show. Runs of white space become one blank, as the engine would
// make them anyway; control characters and the Unicode line and paragraph separators (which the
// engine would take for line breaks and new paragraphs) become blanks or go. So do the explicit
// embeddings, overrides and isolates of bidirectional text: nested, they make the engine's bidi
// algorithm work for each level on every line, and the server's pages need none of them.
enum class Shown { Keep, Blank, Drop };
Shown shown(QChar c) {
    const char16_t u = c.unicode();
    if (u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == 0x2028 || u == 0x2029)
        return Shown::Blank;
    if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0xfffe || u == 0xffff) return Shown::Drop;
    if ((u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069)) return Shown::Drop;
    return Shown::Keep;
}

// A number within [low, high], digits only (with an optional "%" where allowed).
std::optional<QString> number(const QString& value, int low, int high, bool percentAllowed) {
    QStringView v = QStringView(value).trimmed();
    const bool percent = percentAllowed && v.endsWith(u'%');
    if (percent) v.chop(1);
    if (v.isEmpty() || v.size() > 5) return std::nullopt;
    for (QChar c : v) {
        if (c < u'0' || c > u'9') return std::nullopt;
    }
    const int n = v.toInt();
    if (n < low || n > (percent ? 100 : high)) return std::nullopt;
    return QString::number(n) + (percent ? QStringLiteral("%") : QString());
}

std::optional<QString> word(const QString& value, std::initializer_list<const char16_t*> words) {
    const QString v = value.trimmed().toLower();
    for (const char16_t* w : words) {
        if (v == QStringView(w)) return v;
    }
    return std::nullopt;
}

// Adds ` name="value"`; the value is one of ours or checked to need no escaping.
void put(QString& attributes, const char* name, const QString& value) {
    attributes += u' ';
    attributes += QLatin1String(name);
    attributes += u"=\"";
    attributes += value;
    attributes += u'"';
}

bool isAnchorName(const QString& name) {
    if (name.isEmpty() || name.size() > 64) return false;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_' && c != u'-' && c != u'.' && c != u':')
            return false;
    }
    return true;
}

class Writer {
public:
    Writer(const QUrl& pageUrl, const PageBounds& bounds, CleanPage& page)
        : pageUrl_(pageUrl), bounds_(bounds), page_(page) {}

    // False when the page goes beyond a bound.
    bool write(const xmlNode* root);
    QString body() const { return body_; }
    QString bodyAttributes() const { return bodyAttributes_; }
    const QString& styleText() const { return style_; }
    style::FontUse& fonts() { return fonts_; }

private:
    enum class Context { Flow, Head, Table, RowGroup, Row };
    struct Frame {
        const xmlNode* next; // the next child to visit
        Context context;
        const char* closeTag; // written when the frame ends; null for none
        bool block;           // its end starts a new block
    };

    bool refuse(const char* bound) {
        page_.refused = true;
        page_.refusedBy = bound;
        return false;
    }
    bool visit(const xmlNode* n, Context context);
    bool text(const xmlNode* n, Context context);
    bool open(const xmlNode* n, Context childContext, const char* tag, QString attributes, bool block);
    void startBlock() { blockLength_ = 0; }
    bool addShown(qsizetype characters) {
        shownLength_ += characters;
        blockLength_ += characters;
        if (shownLength_ > bounds_.text) return refuse("text");
        if (blockLength_ > bounds_.block) return refuse("block");
        return true;
    }

    QString commonAttributes(const xmlNode* n) const;
    bool table(const xmlNode* n);
    bool image(const xmlNode* n);
    bool anchor(const xmlNode* n);
    void titleAndStyle(const xmlNode* n, bool isTitle);
    void readBody(const xmlNode* n);

    const QUrl pageUrl_;
    const PageBounds& bounds_;
    CleanPage& page_;
    std::vector<Frame> stack_;
    QString body_;
    QString bodyAttributes_;
    bool bodySeen_ = false;
    bool titleSeen_ = false;
    QString style_;
    qsizetype shownLength_ = 0;
    qsizetype blockLength_ = 0;
    int tableDepth_ = 0;
    int tableCells_ = 0;
    int images_ = 0;
    mutable style::FontUse fonts_; // named in attributes (commonAttributes) and the style sheet
    LayoutCost layout_{bounds_.directionRuns, bounds_.scriptRuns};
};

QString Writer::commonAttributes(const xmlNode* n) const {
    QString out;
    if (hasAttribute(n, "class")) {
        QStringList classes;
        for (const QString& c : attribute(n, "class").split(u' ', Qt::SkipEmptyParts)) {
            if (style::isClassName(c) && classes.size() < 4) classes << c;
        }
        if (!classes.isEmpty()) put(out, "class", classes.join(u' '));
    }
    if (hasAttribute(n, "style")) {
        const style::Declarations d = style::declarations(attribute(n, "style"), &fonts_);
        if (!d.css.isEmpty()) put(out, "style", d.css);
    }
    if (hasAttribute(n, "title")) {
        // A tooltip keeps its blanks and its lines as written (the view shows it as plain text);
        // line breaks go as character references, which the rich-text engine's parser keeps.
        const QString title = attribute(n, "title").left(200);
        QString written;
        for (QChar c : title) {
            if (c == u'\n') {
                written += u"&#10;";
            } else if (shown(c) == Shown::Blank) {
                if (c != u'\r') written += u' ';
            } else if (shown(c) == Shown::Keep) {
                appendEscaped(written, QStringView(&c, 1), true);
            }
        }
        if (!title.trimmed().isEmpty()) out += u" title=\""_s + written + QChar(u'"');
    }
    return out;
}

// Writes the element's start and makes it the current frame.
bool Writer::open(const xmlNode* n, Context childContext, const char* tag, QString attributes, bool block) {
    if (tag) {
        body_ += u'<' + QLatin1String(tag) + attributes + QChar(u'>');
    }
    if (block) startBlock();
    stack_.push_back({n->children, childContext, tag, block});
    return true;
}

bool Writer::text(const xmlNode* n, Context context) {
    if (context != Context::Flow || !n->content) return true; // text in the head, between rows or cells
    const QString raw = QString::fromUtf8(reinterpret_cast<const char*>(n->content));
    qsizetype added = 0;
    bool blank = false;
    for (QChar c : raw) {
        switch (shown(c)) {
        case Shown::Blank:
            blank = true;
            break;
        case Shown::Drop:
            break;
        case Shown::Keep:
            if (blank) {
                body_ += u' ';
                ++added;
                blank = false;
            }
            appendEscaped(body_, QStringView(&c, 1), false);
            ++added;
            if (!layout_.add(c)) return refuse(layout_.exceeded());
        }
    }
    if (blank) {
        body_ += u' ';
        ++added;
    }
    return addShown(added);
}

void Writer::titleAndStyle(const xmlNode* n, bool isTitle) {
    QString content;
    for (const xmlNode* t = n->children; t; t = t->next) {
        if ((t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE) && t->content)
            content += QString::fromUtf8(reinterpret_cast<const char*>(t->content));
    }
    if (!isTitle) {
        style_ += content + QChar(u'\n');
        return;
    }
    if (titleSeen_) return;
    titleSeen_ = true;
    QString title;
    for (QChar c : content.simplified().left(200)) {
        if (shown(c) == Shown::Keep || c == u' ') title += c;
    }
    page_.title = title;
}

void Writer::readBody(const xmlNode* n) {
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
    if (!panelFetches(url) || !sameSite(url, pageUrl_)) return true;
    if (++images_ > bounds_.images) return refuse("images");
    qsizetype index = page_.images.indexOf(url);
    if (index < 0) {
        index = page_.images.size();
        page_.images << url;
    }
    QString attributes;
    put(attributes, "src", imageName(int(index)));
    for (const char* side : {"width", "height"}) {
        if (const auto v = number(attribute(n, side), 1, 2048, false)) put(attributes, side, *v);
    }
    body_ += u"<img"_s + attributes + commonAttributes(n) + QChar(u'>');
    return addShown(1);
}

bool Writer::anchor(const xmlNode* n) {
    QString attributes;
    const QString href = attribute(n, "href").trimmed();
    if (href.startsWith(u'#')) {
        const QString fragment = href.mid(1);
        if (isAnchorName(fragment)) attributes += u" href=\"#"_s + fragment + QChar(u'"');
    } else if (!href.isEmpty() && href.size() <= kMaxLinkLength) {
        const QUrl url = pageUrl_.resolved(QUrl(href));
        if (isWebAddress(url)) {
            attributes += u" href=\"";
            appendEscaped(attributes, url.toString(QUrl::FullyEncoded), true);
            attributes += u'"';
        }
    }
    for (const char* name : {"name", "id"}) {
        const QString target = attribute(n, name);
        if (isAnchorName(target)) {
            put(attributes, "name", target);
            break;
        }
    }
    if (attributes.isEmpty()) return open(n, Context::Flow, nullptr, {}, false);
    return open(n, Context::Flow, "a", attributes + commonAttributes(n), false);
}

// A table is written only when it has a row with a cell; its spans and cells count against the
// bounds before any of it is written.
bool Writer::table(const xmlNode* n) {
    if (++tableDepth_ > bounds_.tableDepth) return refuse("table depth");
    int rows = 0, columns = 0, tallest = 1;
    const auto countRow = [&](const xmlNode* row) {
        int width = 0;
        for (const xmlNode* c = row->children; c; c = c->next) {
            if (!isElement(c, "td") && !isElement(c, "th")) continue;
            width += number(attribute(c, "colspan"), 1, 16, false).value_or(QStringLiteral("1")).toInt();
            tallest = std::max(
                tallest, number(attribute(c, "rowspan"), 1, 16, false).value_or(QStringLiteral("1")).toInt());
        }
        if (width > 0) ++rows;
        columns = std::max(columns, width);
    };
    for (const xmlNode* c = n->children; c; c = c->next) {
        if (isElement(c, "tr")) countRow(c);
        if (c->type == XML_ELEMENT_NODE &&
            ruleFor(reinterpret_cast<const char*>(c->name)).kind == Kind::RowGroup) {
            for (const xmlNode* r = c->children; r; r = r->next) {
                if (isElement(r, "tr")) countRow(r);
            }
        }
    }
    if (rows == 0) {
        --tableDepth_;
        return true; // nothing to show: left out with whatever else it holds
    }
    // A table inside another is laid out several times over for each one around it.
    int weight = 1;
    for (int level = 1; level < tableDepth_; ++level)
        weight *= 4;
    tableCells_ += (rows + tallest - 1) * columns * weight;
    if (tableCells_ > bounds_.tableCells) return refuse("table cells");
    QString attributes;
    if (const auto v = number(attribute(n, "width"), 1, 4000, true)) put(attributes, "width", *v);
    for (const char* name : {"cellspacing", "cellpadding"}) {
        if (const auto v = number(attribute(n, name), 0, 32, false)) put(attributes, name, *v);
    }
    if (const auto v = number(attribute(n, "border"), 0, 8, false)) put(attributes, "border", *v);
    if (const auto c = style::colour(attribute(n, "bgcolor"))) put(attributes, "bgcolor", *c);
    if (const auto a = word(attribute(n, "align"), {u"left", u"center", u"right"}))
        put(attributes, "align", *a);
    return open(n, Context::Table, "table", attributes + commonAttributes(n), true);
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
        return open(n, context, nullptr, {}, false);
    case Kind::Head:
        return open(n, Context::Head, nullptr, {}, false);
    case Kind::Flatten:
        if (isElement(n, "body")) readBody(n);
        return open(n, context, nullptr, {}, false);
    case Kind::Keep: {
        QString attributes = commonAttributes(n);
        const bool block = std::strcmp(rule.writtenAs, "p") == 0 || std::strcmp(rule.writtenAs, "div") == 0;
        if (block) {
            if (const auto a = word(attribute(n, "align"), {u"left", u"center", u"right", u"justify"}))
                put(attributes, "align", *a);
        }
        return open(n, Context::Flow, rule.writtenAs, attributes, block);
    }
    case Kind::Break:
        body_ += u"<br>";
        return addShown(1);
    case Kind::Anchor:
        return anchor(n);
    case Kind::Font: {
        const auto c = style::colour(attribute(n, "color"));
        if (!c) return open(n, Context::Flow, nullptr, {}, false);
        QString attributes;
        put(attributes, "color", *c);
        return open(n, Context::Flow, "font", attributes, false);
    }
    case Kind::Image:
        return image(n);
    case Kind::Table:
        if (context != Context::Flow) return true;
        return table(n);
    case Kind::RowGroup:
        if (context != Context::Table) return open(n, context, nullptr, {}, false);
        return open(n, Context::RowGroup, nullptr, {}, false);
    case Kind::Row: {
        if (context != Context::Table && context != Context::RowGroup)
            return open(n, context, nullptr, {}, false);
        bool hasCell = false;
        for (const xmlNode* c = n->children; c && !hasCell; c = c->next)
            hasCell = isElement(c, "td") || isElement(c, "th");
        if (!hasCell) return true;
        QString attributes = commonAttributes(n);
        if (const auto c = style::colour(attribute(n, "bgcolor"))) put(attributes, "bgcolor", *c);
        if (const auto a = word(attribute(n, "align"), {u"left", u"center", u"right"}))
            put(attributes, "align", *a);
        if (const auto v = word(attribute(n, "valign"), {u"top", u"middle", u"bottom"}))
            put(attributes, "valign", *v);
        return open(n, Context::Row, "tr", attributes, true);
    }
    case Kind::Cell: {
        if (context != Context::Row) return open(n, Context::Flow, "div", commonAttributes(n), true);
        QString attributes = commonAttributes(n);
        if (const auto a = word(attribute(n, "align"), {u"left", u"center", u"right", u"justify"}))
            put(attributes, "align", *a);
        if (const auto v = word(attribute(n, "valign"), {u"top", u"middle", u"bottom"}))
            put(attributes, "valign", *v);
        if (const auto v = number(attribute(n, "width"), 1, 4000, true)) put(attributes, "width", *v);
        if (const auto c = style::colour(attribute(n, "bgcolor"))) put(attributes, "bgcolor", *c);
        for (const char* span : {"colspan", "rowspan"}) {
            if (const auto v = number(attribute(n, span), 1, 16, false)) put(attributes, span, *v);
        }
        if (hasAttribute(n, "nowrap")) attributes += u" nowrap";
        return open(n, Context::Flow, rule.writtenAs, attributes, true);
    }
    case Kind::Title:
    case Kind::Style:
        titleAndStyle(n, rule.kind == Kind::Title);
        if (style_.size() > bounds_.styleText) return refuse("style");
        return true;
    }
    return true;
}

bool Writer::write(const xmlNode* root) {
    stack_.push_back({root, Context::Flow, nullptr, false});
    while (!stack_.empty()) {
        Frame& top = stack_.back();
        if (!top.next) {
            const Frame done = top;
            stack_.pop_back();
            if (done.closeTag) body_ += u"</"_s + QLatin1String(done.closeTag) + QChar(u'>');
            if (done.block) startBlock();
            if (done.closeTag && std::strcmp(done.closeTag, "table") == 0) --tableDepth_;
            continue;
        }
        const xmlNode* n = top.next;
        top.next = n->next; // before visit(), which may push a frame and move `top`
        if (!visit(n, top.context)) return false;
    }
    return true;
}

CleanPage& refusedPage(CleanPage& page, const char* bound) {
    page = CleanPage();
    page.refused = true;
    page.refusedBy = bound;
    return page;
}

} // namespace

QString imageName(int index) {
    return kImagePrefix + QString::number(index);
}

int imageIndex(QStringView name) {
    if (!name.startsWith(kImagePrefix)) return -1;
    bool ok = false;
    const int index = name.sliced(kImagePrefix.size()).toInt(&ok);
    return ok && index >= 0 ? index : -1;
}

CleanPage cleanPage(QStringView text, const QUrl& pageUrl, const PageBounds& bounds) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    CleanPage page;
    const auto refused = [&page](const char* bound) { return refusedPage(page, bound); };
    // The parser takes UTF-8 and stops at the first NUL, which our decoder may have let through.
    QString input = text.toString();
    input.replace(QChar(0), QChar::ReplacementCharacter);
    const QByteArray utf8 = input.toUtf8();
    if (utf8.size() > std::numeric_limits<int>::max() / 2) return refused("size");
    if (mostAttributesInOneTag(utf8, bounds.attributesPerTag) > bounds.attributesPerTag)
        return refused("attributes");

    ParseLimits limits{bounds.elements, bounds.depth};
    htmlParserCtxtPtr parser = htmlNewParserCtxt();
    if (!parser) return refused("memory");
    parser->_private = &limits;
    // The context copies its handlers from a default that, in a thread other than the first, some
    // builds of libxml2 (those without its legacy part) fill only at the first parse there: the
    // first page a thread parsed would come out empty. Filled here whatever the build.
    xmlSAX2InitHtmlDefaultSAXHandler(parser->sax);
    parser->sax->startElement = countedStartElement;
    // Never HUGE: libxml2's own limits stay. The charset a page names is ignored: the text is
    // decoded already.
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                        HTML_PARSE_IGNORE_ENC;
    Doc doc(htmlCtxtReadMemory(parser, utf8.constData(), int(utf8.size()), nullptr, "UTF-8", options));
    // A parse that stopped before the end (at a bound, or at one of libxml2's own) shows no page.
    const bool stopped = parser->disableSAX != 0;
    htmlFreeParserCtxt(parser);
    if (limits.exceeded) return refused(limits.elements > bounds.elements ? "elements" : "depth");
    if (stopped) return refused("parser");

    Writer writer(pageUrl, bounds, page);
    if (doc && !writer.write(doc->children)) return page;
    QString css;
    if (!writer.styleText().isEmpty()) {
        const std::optional<QString> sheet = style::styleSheet(writer.styleText(), bounds.styleRules, &writer.fonts());
        if (!sheet) return refused("style");
        css = *sheet;
    }
    if (writer.fonts().families.size() > bounds.fontFamilies) return refused("font families");
    if (writer.fonts().sizes.size() > bounds.fontSizes) return refused("font sizes");
    QString html = QStringLiteral("<html><head>");
    if (!page.title.isEmpty()) {
        html += u"<title>";
        appendEscaped(html, page.title, false);
        html += u"</title>";
    }
    if (!css.isEmpty()) html += u"<style>"_s + css + u"</style>"_s;
    html += u"</head><body"_s + writer.bodyAttributes() + QChar(u'>') + writer.body() + u"</body></html>"_s;
    page.html = html;
    return page;
}

CleanPage cleanPlainText(QStringView text, const PageBounds& bounds) {
    CleanPage page;
    page.plainText = true;
    QString& out = page.html;
    out.reserve(text.size());
    LayoutCost layout(bounds.directionRuns, bounds.scriptRuns);
    qsizetype lines = 1, line = 0;
    for (QChar c : text) {
        if (c == u'\n') {
            out += c;
            line = 0;
            if (++lines > bounds.elements) return refusedPage(page, "elements");
            continue;
        }
        if (c == u'\t') {
            out += c;
        } else if (shown(c) == Shown::Keep) {
            out += c;
            if (!layout.add(c)) return refusedPage(page, layout.exceeded());
        } else if (shown(c) == Shown::Blank && c != u'\r') {
            out += u' ';
        } else {
            continue;
        }
        if (++line > bounds.block) return refusedPage(page, "block");
        if (out.size() > bounds.text) return refusedPage(page, "text");
    }
    return page;
}

} // namespace webview
