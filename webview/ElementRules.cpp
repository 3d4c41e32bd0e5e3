// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/ElementRules.h"

#include <QByteArray>
#include <QHash>

#include <cstring>

namespace webview::cleaner {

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

} // namespace webview::cleaner
