// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/PageCleaner.h"

#include "webview/LayoutCost.h"
#include "webview/PageWriter.h"
#include "webview/ShownText.h"
#include "webview/StyleSubset.h"
#include "webview/TagScan.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include <limits>
#include <memory>
#include <mutex>

namespace webview {
namespace {

using namespace Qt::StringLiterals;
using cleaner::appendEscaped;
using cleaner::shown;
using cleaner::Shown;

const QString kImagePrefix = QStringLiteral(":/sorvika-panel-image/");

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

    cleaner::Writer writer(pageUrl, bounds, page);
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
