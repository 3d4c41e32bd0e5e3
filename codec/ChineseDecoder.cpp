// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/ChineseTables.h"

#include <algorithm>
#include <iterator>

namespace codec::tables {
namespace {

// Written for every byte or code that names no character.
constexpr char16_t kReplacement = 0xfffd;

bool isLead(uchar c) {
    return c >= 0x81 && c <= 0xfe;
}
// 0x7F is never a trail, so the table has 63 + 127 = 190 trail columns.
bool isTrail(uchar c) {
    return (c >= 0x40 && c <= 0x7e) || (c >= 0x80 && c <= 0xfe);
}
// The second and fourth bytes of a GB18030 four-byte code.
bool isDigit(uchar c) {
    return c >= 0x30 && c <= 0x39;
}

// Returns 0 when the pointer names nothing. Supplementary pointers count up from U+10000: 189000
// gives U+10000 and 189001 gives U+10001. Anything past U+10FFFF, and anything between
// kLastBmpPointer and kFirstSupplementaryPointer, gives 0.
char32_t fourByteCharacter(quint32 pointer) {
    if (pointer >= kFirstSupplementaryPointer) {
        const quint32 c = 0x10000 + (pointer - kFirstSupplementaryPointer);
        return c <= 0x10ffff ? c : 0;
    }
    if (pointer > kLastBmpPointer) return 0;
    // upper_bound finds the first run that starts after the pointer; the run before it holds the
    // pointer. A pointer 3 past its run's start gives that run's first character plus 3.
    const FourByteRun* after =
        std::upper_bound(std::begin(kFourByteBmp), std::end(kFourByteBmp), pointer,
                         [](quint32 p, const FourByteRun& run) { return p < run.pointer; });
    const FourByteRun& run = *(after - 1); // the first run starts at pointer 0
    return run.first == 0 ? 0 : run.first + (pointer - run.pointer);
}

// Writes one unit, or a surrogate pair above U+FFFF, and returns the position after what it wrote.
// A 0 is written as U+FFFD.
char16_t* put(char16_t* out, char32_t c) {
    if (c == 0) {
        *out++ = kReplacement;
    } else if (c > 0xffff) {
        *out++ = QChar::highSurrogate(c);
        *out++ = QChar::lowSurrogate(c);
    } else {
        *out++ = char16_t(c);
    }
    return out;
}

} // namespace

QString decode(QByteArrayView bytes, Code code) {
    const bool gb18030 = code == Code::Gb18030;
    // Every character takes at least as many bytes as UTF-16 units.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* const start = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = start;
    const uchar* at = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* const end = at + bytes.size();
    while (at < end) {
        const uchar c = *at;
        if (c < 0x80) {
            *out++ = c;
            ++at;
            continue;
        }
        const qsizetype left = end - at;
        if (isLead(c) && left >= 2 && isTrail(at[1])) {
            const char32_t entry =
                kTwoByte[(c - 0x81) * kTrails + (at[1] < 0x7f ? at[1] - 0x40 : at[1] - 0x41)];
            // In GBK mode a character flagged as GB18030-only counts as none. In either mode the
            // flag bit is cleared before the character is written.
            out = put(out, !gb18030 && (entry & kGb18030Only) ? 0 : entry & ~kGb18030Only);
            at += 2;
            continue;
        }
        if (gb18030 && isLead(c) && left >= 2 && isDigit(at[1])) {
            if (left >= 4 && isLead(at[2]) && isDigit(at[3])) {
                // For example, 0x81 0x30 0x81 0x31 gives pointer 1.
                const quint32 pointer =
                    ((c - 0x81u) * 10 + (at[1] - 0x30u)) * 1260 + (at[2] - 0x81u) * 10 + (at[3] - 0x30u);
                out = put(out, fourByteCharacter(pointer));
                at += 4;
                continue;
            }
            // Fewer than 3 bytes left, or exactly 3 with a lead third, is a four-byte character
            // cut off by the end. It becomes one U+FFFD for the whole tail. Any other shape falls
            // through, and only the lead is replaced.
            if (left < 3 || (left == 3 && isLead(at[2]))) {
                *out++ = kReplacement;
                at = end;
                continue;
            }
        }
        // GBK's one-byte euro sign (code page 936's too); in GB18030 0x80 is nothing, like 0xFF
        // and a lead byte without its trail.
        *out++ = c == 0x80 && !gb18030 ? char16_t(0x20ac) : kReplacement;
        ++at;
    }
    // Drops the unused part of the buffer, which was sized for one unit per byte.
    text.truncate(out - start);
    return text;
}

} // namespace codec::tables
