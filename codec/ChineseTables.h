// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>

// The GBK and GB18030 mappings, written by tools/codecgen (ChineseTables.cpp), and the one decoder
// that reads them. Made once at build time: decoding never builds a converter, and Windows, which
// has no iconv, decodes the same characters as Linux.
namespace codec::tables {

// Two-byte codes: a lead 0x81..0xFE, then a trail 0x40..0x7E or 0x80..0xFE.
constexpr int kLeads = 126;
constexpr int kTrails = 190;
// A two-byte code's character; 0 where it has none. GBK's characters are a part of GB18030's;
// this bit marks the ones GBK lacks.
constexpr char32_t kGb18030Only = 0x80000000u;
extern const char32_t kTwoByte[kLeads * kTrails];

// GB18030's four-byte codes are numbered ("pointers"): b1 b2 b3 b4 is
// ((b1 - 0x81) * 10 + b2 - 0x30) * 1260 + (b3 - 0x81) * 10 + b4 - 0x30.
// Below U+10000 they come in runs of consecutive characters, each starting at `pointer` with
// `first` (0: a run of pointers without characters), up to kLastBmpPointer; the supplementary
// planes follow in order from kFirstSupplementaryPointer; other pointers name nothing.
struct FourByteRun {
    quint32 pointer;
    char32_t first;
};
extern const FourByteRun kFourByteBmp[212]; // the count codecgen reports for the table it writes
constexpr quint32 kLastBmpPointer = 39419;
constexpr quint32 kFirstSupplementaryPointer = 189000;

enum class Code { Gbk, Gb18030 };

// The whole of `bytes` as text, linear in their length and without a converter. Every whole
// character is itself; a lead byte that starts none shows as one U+FFFD and the byte after it is
// read again (so a lead never swallows markup, which is ASCII below any trail); a two-byte code
// without a character is one U+FFFD, as are four bytes of GB18030's shape that name none and a
// four-byte character cut off by the end.
QString decode(QByteArrayView bytes, Code code);

} // namespace codec::tables
