// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/TagScan.h"

#include <array>

namespace webview {
namespace {

// Where a reading of a start tag stands, after htmlParseStartTag and the functions it calls.
enum Phase {
    TagName,   // the element's name, at most 100 characters (a longer one goes on as attributes)
    Between,   // before an attribute, blanks skipped; "/>" or ">" ends the tag
    Name,      // an attribute's name, at most 100 characters
    AfterName, // blanks, then "=" or the next attribute
    Equals,    // blanks after "="
    Quoted2,   // a value in double quotes, up to the next one
    Quoted1,   // a value in single quotes
    Bare,      // an unquoted value, up to a blank or ">"
    Bogus,     // not an attribute: skipped up to a blank, ">" or "/>"
    kPhases
};
constexpr int kNameLimit = 100; // HTML_PARSER_BUFFER_SIZE

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isNameStart(char c) {
    return isLetter(c) || c == '_' || c == ':' || c == '.';
}
bool isNameCharacter(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-';
}

} // namespace

int mostAttributesInOneTag(QByteArrayView s, int stopAbove) {
    // For each phase, the most attributes counted by a reading in it; -1 for none.
    std::array<int, kPhases> now;
    now.fill(-1);
    int most = 0;
    // Name characters just before the current one. Every name a reading is in began at the start
    // of this run or 100, 200, ... characters into it, so the run's length tells every reading
    // how long its name is.
    qsizetype run = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        const bool endsTag = c == '>' || (c == '/' && next == '>');
        std::array<int, kPhases> after;
        after.fill(-1);
        for (int start = 0; start < kPhases; ++start) {
            if (now[start] < 0) continue;
            int count = now[start];
            Phase p = Phase(start);
            // Phases that hand the character on without taking it go round again.
            for (bool taken = false; !taken;) {
                Phase to = p;
                taken = true;
                switch (p) {
                case TagName:
                    if (!isNameCharacter(c) || run >= kNameLimit) to = Between, taken = false;
                    break;
                case Between:
                    if (isBlank(c)) break;
                    if (endsTag) {
                        to = kPhases; // the tag ends here
                        break;
                    }
                    most = std::max(most, ++count);
                    if (most > stopAbove) return most;
                    if (isNameStart(c)) {
                        to = Name;
                    } else {
                        to = Bogus, taken = false;
                    }
                    break;
                case Name:
                    if (!isNameCharacter(c) || run % kNameLimit == 0) to = AfterName, taken = false;
                    break;
                case AfterName:
                    if (c == '=') {
                        to = Equals;
                    } else if (!isBlank(c)) {
                        to = Between, taken = false;
                    }
                    break;
                case Equals:
                    if (c == '"') {
                        to = Quoted2;
                    } else if (c == '\'') {
                        to = Quoted1;
                    } else if (!isBlank(c)) {
                        to = Bare, taken = false;
                    }
                    break;
                case Quoted2:
                    if (c == '"') to = Between;
                    break;
                case Quoted1:
                    if (c == '\'') to = Between;
                    break;
                case Bare:
                    if (isBlank(c) || c == '>') to = Between, taken = false;
                    break;
                case Bogus:
                    if (isBlank(c) || endsTag) to = Between, taken = false;
                    break;
                case kPhases:
                    break;
                }
                p = to;
                if (p == kPhases) break;
            }
            if (p != kPhases) after[p] = std::max(after[p], count);
        }
        // A "<" and a letter may start a tag: a new reading takes the name from the next character.
        if (c == '<' && isLetter(next)) after[TagName] = std::max(after[TagName], 0);
        now = after;
        run = isNameCharacter(c) ? run + 1 : 0;
    }
    return most;
}

} // namespace webview
