// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/StyleSubset.h"

#include <QColor>
#include <QList>

namespace webview::style {
namespace {

using namespace Qt::StringLiterals;

// The elements the cleaner writes; a rule for any other could never apply.
bool isKeptElement(QStringView name) {
    // Names are compared exactly, so callers pass them in lower case (isSelector does).
    static const QStringView kept[] = {u"body", u"p",    u"div",   u"span", u"a",  u"b",  u"i",
                                       u"code", u"font", u"table", u"tr",   u"td", u"th", u"img"};
    for (QStringView k : kept) {
        if (name == k) return true;
    }
    return false;
}

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Splits at `separator` outside quotes.
QList<QStringView> split(QStringView text, QChar separator) {
    QList<QStringView> parts;
    // A null quote means outside quotes, and an unmatched quote runs to the end, so nothing after
    // it splits.
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == separator) {
            parts << text.sliced(start, i - start);
            start = i + 1;
        }
    }
    // The last part is always added: empty text gives one empty part, and "a,,b" gives three.
    parts << text.sliced(start);
    return parts;
}

// "12", "9.5pt", "3px": the number and its unit, within [0, most].
std::optional<QString> length(QStringView value, QStringView unit, double most, bool unitOptional) {
    QStringView number = value;
    // The unit matches in any case and is written back as given here: "9.5PT" becomes "9.5pt".
    if (value.endsWith(unit, Qt::CaseInsensitive)) {
        number = value.chopped(unit.size());
    } else if (!unitOptional) {
        return std::nullopt;
    }
    if (number.isEmpty() || number.size() > 6) return std::nullopt;
    for (QChar c : number) {
        if (!isAsciiDigit(c) && c != u'.') return std::nullopt;
    }
    bool ok = false;
    const double n = number.toDouble(&ok);
    if (!ok || n < 0 || n > most) return std::nullopt;
    // QString::number rewrites the value in a form of its own: "012.50" becomes "12.5".
    return QString::number(n) + unit.toString();
}

std::optional<QString> fontSize(QStringView value) {
    // The unit is required: points up to 48, pixels up to 64.
    if (auto pt = length(value, u"pt", 48, false)) return pt;
    return length(value, u"px", 64, false);
}

std::optional<QString> oneOf(QStringView value, std::initializer_list<QStringView> words) {
    for (QStringView w : words) {
        // The listed word is returned, so "BOLD" is written back as "bold".
        if (value.compare(w, Qt::CaseInsensitive) == 0) return w.toString();
    }
    return std::nullopt;
}

bool isFamilyCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_' || c == u'.';
}

// A list of face names, each quoted or bare, written back in the form it came in.
std::optional<QString> fontFamily(QStringView value) {
    // Commas inside quotes do not split a name, and more than 8 names refuse the whole list.
    const QList<QStringView> names = split(value, u',');
    if (names.size() > 8) return std::nullopt;
    QStringList out;
    for (QStringView name : names) {
        name = name.trimmed();
        // Quoted only when the same quote character opens and closes the name.
        const bool quoted = name.size() >= 2 && (name.front() == u'"' || name.front() == u'\'') &&
                            name.back() == name.front();
        const QStringView inner = quoted ? name.sliced(1, name.size() - 2) : name;
        // isFamilyCharacter admits no quote, so a quoted name holds none inside; bare names have
        // their inner white space folded, and quoted ones are always written with single quotes:
        // "Times New Roman", Arial becomes 'Times New Roman',Arial.
        if (inner.trimmed().isEmpty() || inner.size() > 64) return std::nullopt;
        for (QChar c : inner) {
            if (!isFamilyCharacter(c)) return std::nullopt;
        }
        out << (quoted ? u'\'' + inner.toString() + QChar(u'\'') : inner.toString().simplified());
    }
    return out.join(u',');
}

std::optional<QString> fontWeight(QStringView value) {
    if (auto word = oneOf(value, {u"normal", u"bold", u"bolder", u"lighter"})) return word;
    // Numeric weights 100 to 900 in steps of a hundred, as three characters.
    if (value.size() == 3 && value[0] >= u'1' && value[0] <= u'9' && value.sliced(1) == u"00")
        return value.toString();
    return std::nullopt;
}

// The kept value of one declaration, or nothing.
std::optional<QString> keptValue(QStringView name, QStringView value) {
    // declarations() lower-cases the name before it gets here.
    if (name == u"color" || name == u"background-color") return colour(value);
    if (name == u"font-size") return fontSize(value);
    if (name == u"font-family") return fontFamily(value);
    if (name == u"font-weight") return fontWeight(value);
    if (name == u"font-style") return oneOf(value, {u"normal", u"italic", u"oblique"});
    if (name == u"text-decoration")
        return oneOf(value, {u"none", u"underline", u"line-through", u"overline"});
    if (name == u"text-align") return oneOf(value, {u"left", u"right", u"center", u"justify"});
    if (name == u"margin-top" || name == u"margin-bottom" || name == u"margin-left" ||
        name == u"margin-right")
        return length(value, u"px", 100, true);
    return std::nullopt;
}

bool isSelector(QStringView s) {
    // The first dot separates the element from the class; isClassName refuses a second dot, and a
    // lone ".note" has an empty element that is not checked.
    const qsizetype dot = s.indexOf(u'.');
    const QStringView element = dot < 0 ? s : s.first(dot);
    if (!element.isEmpty()) {
        for (QChar c : element) {
            if (!isAsciiLetter(c) && !isAsciiDigit(c)) return false;
        }
        // Lower-cased first, so "TD" matches td.
        if (!isKeptElement(element.toString().toLower())) return false;
    }
    return dot < 0 ? !element.isEmpty() : isClassName(s.sliced(dot + 1));
}

// Comments out: a comment can hide the end of a rule, and a rule's text is read without them.
QString withoutComments(QStringView text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // Each comment becomes one space so the text on either side stays apart; an unclosed
        // comment drops the rest of the text.
        if (text[i] == u'/' && i + 1 < text.size() && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(u"*/", i + 2);
            if (end < 0) break;
            i = end + 2;
            out += u' ';
            continue;
        }
        out += text[i++];
    }
    return out;
}

} // namespace

std::optional<QString> colour(QStringView value) {
    value = value.trimmed();
    if (value.startsWith(u'#')) {
        const QStringView hex = value.sliced(1);
        if (hex.size() != 3 && hex.size() != 6) return std::nullopt;
        for (QChar c : hex) {
            if (!isAsciiDigit(c) && !(c.toLower() >= u'a' && c.toLower() <= u'f')) return std::nullopt;
        }
    } else {
        // A name is letters only, at most 24, and one QColor knows.
        if (value.isEmpty() || value.size() > 24) return std::nullopt;
        for (QChar c : value) {
            if (!isAsciiLetter(c)) return std::nullopt;
        }
        if (!QColor::isValidColorName(value)) return std::nullopt;
    }
    const QColor c = QColor::fromString(value);
    // Colours with transparency, such as "transparent", are refused; the rest come back as
    // "#rrggbb": "#F00" gives "#ff0000".
    if (!c.isValid() || c.alpha() != 255) return std::nullopt;
    return c.name(QColor::HexRgb);
}

bool isClassName(QStringView name) {
    if (name.isEmpty() || name.size() > 32) return false;
    // The first character may not be a digit.
    if (!isAsciiLetter(name[0]) && name[0] != u'_' && name[0] != u'-') return false;
    for (QChar c : name) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'_' && c != u'-') return false;
    }
    return true;
}

Declarations declarations(QStringView text, FontUse* use) {
    Declarations out;
    // Semicolons inside quotes do not end a declaration; a part with no colon is skipped.
    for (QStringView declaration : split(text, u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0) continue;
        const QString name = declaration.first(colon).trimmed().toString().toLower();
        QStringView value = declaration.sliced(colon + 1).trimmed();
        // Ten is the length of "!important".
        if (value.endsWith(u"!important", Qt::CaseInsensitive)) value = value.chopped(10).trimmed();
        // Escapes, functions and anything that could end the text it stands in are never read.
        bool plain = true;
        for (QChar c : value) {
            // Refusing "(" rejects url() and every other function.
            if (c == u'\\' || c == u'(' || c == u'<' || c == u'>' || c == u'{' || c == u'}' || c == u'@' ||
                c == u'&' || c.category() == QChar::Other_Control) {
                plain = false;
                break;
            }
        }
        if (!plain) continue;
        // Overflow is not written into the style: it only sets the flags, overflow for both bars,
        // overflow-x for the horizontal one and overflow-y for the vertical one.
        if (name == u"overflow" || name == u"overflow-x" || name == u"overflow-y") {
            if (value.compare(u"hidden", Qt::CaseInsensitive) != 0) continue;
            if (name != u"overflow-y") out.hidesHorizontalScrollBar = true;
            if (name != u"overflow-x") out.hidesVerticalScrollBar = true;
            continue;
        }
        const std::optional<QString> kept = keptValue(name, value);
        if (!kept) continue;
        out.css += name + QChar(u':') + *kept + QChar(u';');
        // Faces are counted in lower case, so case variants of one face count once; sizes are
        // counted as written back.
        if (use && name == u"font-family") use->families.insert(kept->toLower());
        if (use && name == u"font-size") use->sizes.insert(*kept);
    }
    return out;
}

std::optional<QString> styleSheet(QStringView source, int maxRules, FontUse* use) {
    // Comments go first, so the braces and semicolons found below are never inside one.
    const QString text = withoutComments(source);
    QString out;
    int rules = 0;
    // The next "{" and ";" at or after i, each looked for again only once i has passed it, so that
    // the sheet is read in one pass whatever it holds.
    qsizetype nextOpen = -1, nextSemicolon = -1;
    // In found, -1 means not looked for yet and -2 means none left in the text; a found position
    // at or after `from` is reused, so each character is searched at most once.
    const auto next = [&text](QChar c, qsizetype from, qsizetype& found) {
        if (found != -2 && found < from) found = text.indexOf(c, from);
        if (found < 0) found = -2; // none left
        return found == -2 ? qsizetype(-1) : found;
    };
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        const qsizetype open = next(u'{', i, nextOpen);
        if (text[i] == u'@') {
            // At-rules (@import, @media, @font-face) are left out whole: up to their ";" or the
            // end of their block, whichever comes first.
            const qsizetype semicolon = next(u';', i, nextSemicolon);
            // "@import x;" ends at its semicolon, before any block.
            if (semicolon >= 0 && (open < 0 || semicolon < open)) {
                i = semicolon + 1;
                continue;
            }
            if (open < 0) break;
            // Braces are counted from the block's opening one to its match; if they never balance,
            // j reaches the end and the loop stops.
            int depth = 0;
            qsizetype j = open;
            for (; j < text.size(); ++j) {
                if (text[j] == u'{') ++depth;
                if (text[j] == u'}' && --depth == 0) break;
            }
            i = j + 1;
            continue;
        }
        if (open < 0) break;
        // The first "}" after the opening brace ends the body, so a nested block leaves a "{" in
        // the body.
        const qsizetype close = text.indexOf(u'}', open + 1);
        if (close < 0) break;
        const QStringView selectorText = QStringView(text).sliced(i, open - i);
        const QStringView body = QStringView(text).sliced(open + 1, close - open - 1);
        i = close + 1;
        // The rule's text up to that first "}" is skipped, and reading goes on after it.
        if (body.contains(u'{') || selectorText.contains(u'}')) continue; // a rule out of step
        QStringList selectors;
        for (QStringView s : selectorText.split(u',')) {
            s = s.trimmed();
            // A bad selector in a group is dropped alone, and the others keep the rule.
            if (!isSelector(s)) continue;
            // Element names in lower case, class names as they are (those are case-sensitive).
            const qsizetype dot = s.indexOf(u'.');
            selectors << (dot < 0 ? s.toString().toLower()
                                  : s.first(dot).toString().toLower() + s.sliced(dot).toString());
        }
        // Rules with no kept selector or declaration do not count towards maxRules.
        if (selectors.isEmpty()) continue;
        const Declarations kept = declarations(body, use);
        if (kept.css.isEmpty()) continue;
        // Over the limit, the whole sheet is refused, not cut short.
        if (++rules > maxRules) return std::nullopt;
        // Written back as, for example, "p,.note{color:#ff0000;}".
        out += selectors.join(u',') + QChar(u'{') + kept.css + QChar(u'}');
    }
    return out;
}

} // namespace webview::style
