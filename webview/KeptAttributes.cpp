// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/KeptAttributes.h"

#include "webview/ShownText.h"
#include "webview/WebPage.h"

#include <QStringList>

#include <cstring>

namespace webview::cleaner {

using namespace Qt::StringLiterals;

// Compares the node's name byte for byte and case-sensitively, and only for element nodes, so
// text, comment and other node types never match.
bool isElement(const xmlNode* n, const char* name) {
    return n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// Takes the first attribute of that exact name and joins the content of all its child nodes. A
// missing attribute and an empty one both give an empty string, which is why hasAttribute exists.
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

// The value is trimmed and may end in one "%" only where allowed. No sign or other character
// passes, and at most five digits keep toInt in range. The result is written anew, so " 007% "
// becomes "7%". A percentage is capped at 100 whatever high is: with high 4000, "150%" is refused
// but "150" is kept.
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

// Matching ignores case and surrounding blanks, and the value comes back lower-cased: " Center "
// gives "center".
std::optional<QString> word(const QString& value, std::initializer_list<const char16_t*> words) {
    const QString v = value.trimmed().toLower();
    for (const char16_t* w : words) {
        if (v == QStringView(w)) return v;
    }
    return std::nullopt;
}

// Nothing is escaped here, so every caller passes only values from number, word, colour,
// isAnchorName or the style module.
void put(QString& attributes, const char* name, const QString& value) {
    attributes += u' ';
    attributes += QLatin1String(name);
    attributes += u"=\"";
    attributes += value;
    attributes += u'"';
}

// Allows 1 to 64 characters, each an ASCII letter or digit or one of "_-.:". Such a name needs no
// escaping inside quotes.
bool isAnchorName(const QString& name) {
    if (name.isEmpty() || name.size() > 64) return false;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_' && c != u'-' && c != u'.' && c != u':')
            return false;
    }
    return true;
}

QString commonAttributes(const xmlNode* n, style::FontUse* fonts) {
    QString out;
    if (hasAttribute(n, "class")) {
        QStringList classes;
        // Only the first four class names that pass isClassName are kept, in their order. Rejected
        // names do not count towards the four, and duplicates are not removed.
        for (const QString& c : attribute(n, "class").split(u' ', Qt::SkipEmptyParts)) {
            if (style::isClassName(c) && classes.size() < 4) classes << c;
        }
        if (!classes.isEmpty()) put(out, "class", classes.join(u' '));
    }
    if (hasAttribute(n, "style")) {
        // The style module filters the declarations and records the faces and sizes they name in
        // fonts; an attribute left with no allowed declaration is dropped.
        const style::Declarations d = style::declarations(attribute(n, "style"), fonts);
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
        // This check uses the cut title's own whitespace, so a title of blanks alone is dropped.
        // The escaped text goes in directly rather than through put.
        if (!title.trimmed().isEmpty()) out += u" title=\""_s + written + QChar(u'"');
    }
    return out;
}

QString anchorAttributes(const xmlNode* n, const QUrl& pageUrl) {
    QString attributes;
    const QString href = attribute(n, "href").trimmed();
    // A fragment is kept as written, without resolving, and only when its name passes
    // isAnchorName; "#a b" leaves no href.
    if (href.startsWith(u'#')) {
        const QString fragment = href.mid(1);
        if (isAnchorName(fragment)) attributes += u" href=\"#"_s + fragment + QChar(u'"');
    } else if (!href.isEmpty() && href.size() <= kMaxLinkLength) {
        const QUrl url = pageUrl.resolved(QUrl(href));
        if (isWebAddress(url)) {
            attributes += u" href=\"";
            appendEscaped(attributes, url.toString(QUrl::FullyEncoded), true);
            attributes += u'"';
        }
    }
    // "name" is tried before "id", and only the first valid one is written, always as name: an
    // element with only id="top" gives name="top".
    for (const char* name : {"name", "id"}) {
        const QString target = attribute(n, name);
        if (isAnchorName(target)) {
            put(attributes, "name", target);
            break;
        }
    }
    return attributes;
}

QString blockAttributes(const xmlNode* n) {
    QString attributes;
    if (const auto a = word(attribute(n, "align"), {u"left", u"center", u"right", u"justify"}))
        put(attributes, "align", *a);
    return attributes;
}

QString tableAttributes(const xmlNode* n) {
    QString attributes;
    // Width is 1–4000 pixels or a percentage up to 100. Spacing and padding are 0–32 and the
    // border 0–8; the border and cell spacing have no percent form.
    if (const auto v = number(attribute(n, "width"), 1, 4000, true)) put(attributes, "width", *v);
    for (const char* name : {"cellspacing", "cellpadding"}) {
        if (const auto v = number(attribute(n, name), 0, 32, false)) put(attributes, name, *v);
    }
    if (const auto v = number(attribute(n, "border"), 0, 8, false)) put(attributes, "border", *v);
    if (const auto c = style::colour(attribute(n, "bgcolor"))) put(attributes, "bgcolor", *c);
    if (const auto a = word(attribute(n, "align"), {u"left", u"center", u"right"}))
        put(attributes, "align", *a);
    return attributes;
}

QString rowAttributes(const xmlNode* n) {
    QString attributes;
    if (const auto c = style::colour(attribute(n, "bgcolor"))) put(attributes, "bgcolor", *c);
    if (const auto a = word(attribute(n, "align"), {u"left", u"center", u"right"}))
        put(attributes, "align", *a);
    if (const auto v = word(attribute(n, "valign"), {u"top", u"middle", u"bottom"}))
        put(attributes, "valign", *v);
    return attributes;
}

QString cellAttributes(const xmlNode* n) {
    QString attributes;
    if (const auto a = word(attribute(n, "align"), {u"left", u"center", u"right", u"justify"}))
        put(attributes, "align", *a);
    if (const auto v = word(attribute(n, "valign"), {u"top", u"middle", u"bottom"}))
        put(attributes, "valign", *v);
    if (const auto v = number(attribute(n, "width"), 1, 4000, true)) put(attributes, "width", *v);
    if (const auto c = style::colour(attribute(n, "bgcolor"))) put(attributes, "bgcolor", *c);
    // Spans are 1–16 each, so one cell counts for at most 256 grid positions.
    for (const char* span : {"colspan", "rowspan"}) {
        if (const auto v = number(attribute(n, span), 1, 16, false)) put(attributes, span, *v);
    }
    // Only the presence of nowrap matters; its value is never read.
    if (hasAttribute(n, "nowrap")) attributes += u" nowrap";
    return attributes;
}

QString imageSizeAttributes(const xmlNode* n) {
    QString attributes;
    for (const char* side : {"width", "height"}) {
        // Image sides are 1–2048 pixels with no percentage; a side that fails the check is left
        // out, and the other side may still be kept.
        if (const auto v = number(attribute(n, side), 1, 2048, false)) put(attributes, side, *v);
    }
    return attributes;
}

} // namespace webview::cleaner
