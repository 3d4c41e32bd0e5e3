// SPDX-License-Identifier: GPL-3.0-or-later
// Writes codec/ChineseTables.cpp, the GB18030 and GBK mappings the game's decoders read, as glibc's
// iconv gives them (its "GB18030" is the 2005 mapping). The table is kept as source so that builds
// without iconv (Windows) decode exactly the same; run this again only to follow the oracle:
//   codecgen codec/ChineseTables.cpp
// Every assumption the decoders make about the shape of the code (ASCII bytes, the lone bytes
// 0x80 and 0xFF, where four-byte characters may be) is checked here against iconv, and the tool
// refuses to write a table when one fails.
#include <gnu/libc-version.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The two-byte table is indexed as lead * kTrails + slot, where the lead is the first byte minus
// 0x81.
constexpr int kLeads = 126;  // 0x81..0xFE
// A trail's slot is the trail minus 0x40 below 0x7F and minus 0x41 above it, so 0x7F is skipped:
// 0x7E is slot 62 and 0x80 is slot 63.
constexpr int kTrails = 190; // 0x40..0x7E, 0x80..0xFE
// Code points stay at or below 0x10FFFF, so bit 31 is free to mark characters that GB18030 has and
// GBK lacks.
constexpr uint32_t kGb18030Only = 0x80000000u;
// Four-byte pointers 0..39419 may map to BMP characters, pointers from 189000 map one by one onto
// U+10000 upwards, and build requires everything between them to map to nothing.
constexpr uint32_t kLastBmpPointer = 39419;
constexpr uint32_t kFirstSupplementaryPointer = 189000;
// 126 * 10 * 126 * 10 - 1 = 1587599, the pointer of the last sequence FE 39 FE 39.
constexpr uint32_t kLastPointer = 126u * 10 * 126 * 10 - 1;

struct Decoder {
    iconv_t cd;
    explicit Decoder(const char* charset) : cd(iconv_open("UTF-32LE", charset)) {}
    ~Decoder() {
        if (cd != iconv_t(-1)) iconv_close(cd);
    }
    // The one character the bytes make, or -1 when they make none or more than one.
    int64_t one(const unsigned char* bytes, size_t size) {
        // Resets the conversion state so that bytes from an earlier call cannot affect this one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
        uint32_t out[4] = {};
        char* at = reinterpret_cast<char*>(out);
        size_t inLeft = size, outLeft = sizeof out;
        // An incomplete sequence leaves input unread, so a nonzero inLeft means the bytes make no
        // whole character.
        if (iconv(cd, &in, &inLeft, &at, &outLeft) == size_t(-1) || inLeft != 0) return -1;
        if (iconv(cd, nullptr, nullptr, &at, &outLeft) == size_t(-1)) return -1;
        // Exactly four output bytes means exactly one UTF-32 character.
        return sizeof out - outLeft == 4 ? int64_t(out[0]) : -1;
    }
};

// The pointer is written in mixed radix 126, 10, 126, 10: pointer 0 gives 81 30 81 30, and pointer
// 10 gives 81 30 82 30.
void fourBytes(uint32_t pointer, unsigned char* b) {
    b[0] = static_cast<unsigned char>(0x81 + pointer / 12600);
    b[1] = static_cast<unsigned char>(0x30 + pointer / 1260 % 10);
    b[2] = static_cast<unsigned char>(0x81 + pointer / 10 % 126);
    b[3] = static_cast<unsigned char>(0x30 + pointer % 10);
}

// Returns false so that build can report and give up in one statement.
bool fail(const char* what) {
    std::fprintf(stderr, "codecgen: %s\n", what);
    return false;
}

struct Tables {
    std::vector<uint32_t> twoByte;                      // kLeads * kTrails
    // A run covers the pointers from its first one up to the next run, and each later pointer maps
    // to the character after the previous one; in a run starting with character 0, every pointer
    // is unmapped.
    std::vector<std::pair<uint32_t, uint32_t>> bmpRuns; // first pointer, first character (0: none)
};

bool build(Tables& t) {
    Decoder gb18030("GB18030"), gbk("GBK");
    if (gb18030.cd == iconv_t(-1) || gbk.cd == iconv_t(-1)) return fail("iconv has no GB18030 or GBK");
    for (int b = 0; b < 0x100; ++b) {
        const unsigned char c = static_cast<unsigned char>(b);
        const int64_t g = gb18030.one(&c, 1), k = gbk.one(&c, 1);
        const bool ascii = b < 0x80 && g == b && k == b;
        const bool euro = b == 0x80 && g < 0 && k == 0x20ac;
        // Bytes below 0x80 must be ASCII in both, 0x80 must be the euro sign in GBK only, and
        // 0x81..0xFF must make nothing on their own.
        if (!ascii && !euro && !(b > 0x80 && g < 0 && k < 0)) return fail("single bytes are not as expected");
    }
    t.twoByte.assign(kLeads * kTrails, 0);
    for (int lead = 0; lead < kLeads; ++lead) {
        // All 256 second bytes are tried, so that bytes outside the trail ranges are proved to
        // make nothing.
        for (int trail = 0; trail < 0x100; ++trail) {
            const unsigned char b[2] = {static_cast<unsigned char>(0x81 + lead),
                                        static_cast<unsigned char>(trail)};
            const int64_t g = gb18030.one(b, 2), k = gbk.one(b, 2);
            const bool isTrail = (trail >= 0x40 && trail <= 0x7e) || (trail >= 0x80 && trail <= 0xfe);
            if (!isTrail) {
                if (g >= 0 || k >= 0) return fail("a two-byte character with a trail out of range");
                continue;
            }
            if (k >= 0 && k != g) return fail("GBK is not a part of GB18030");
            // 0 stands for "unmapped" in the table, so a real U+0000 could not be told apart from
            // a gap.
            if (g == 0 || g > 0x10ffff || (g >= 0xd800 && g <= 0xdfff))
                return fail("a character out of range");
            t.twoByte[lead * kTrails + (trail < 0x7f ? trail - 0x40 : trail - 0x41)] =
                g < 0 ? 0 : uint32_t(g) | (k < 0 ? kGb18030Only : 0);
        }
    }
    // The first unmapped pointer after a mapped one starts a new run, and unmapped pointers after
    // it join that run because expected is then 0.
    uint32_t expected = 0; // the character that would continue the current run
    for (uint32_t pointer = 0; pointer <= kLastPointer; ++pointer) {
        unsigned char b[4];
        fourBytes(pointer, b);
        if (gbk.one(b, 4) >= 0) return fail("GBK has a four-byte character");
        const int64_t g = gb18030.one(b, 4);
        if (g == 0 || (g >= 0xd800 && g <= 0xdfff)) return fail("a four-byte character out of range");
        const uint32_t c = g < 0 ? 0 : uint32_t(g);
        if (pointer >= kFirstSupplementaryPointer) {
            const uint32_t linear = pointer - kFirstSupplementaryPointer + 0x10000;
            // Past U+10FFFF the linear mapping must yield nothing, up to kLastPointer.
            if (c != (linear <= 0x10ffff ? linear : 0))
                return fail("the supplementary planes are not in order");
        } else if (pointer > kLastBmpPointer) {
            if (c != 0) return fail("a character between the BMP's and the supplementary ones");
        } else if (t.bmpRuns.empty() || c != expected) {
            t.bmpRuns.emplace_back(pointer, c);
        }
        expected = c == 0 ? 0 : c + 1;
    }
    return true;
}

std::string source(const Tables& t) {
    std::string s;
    char line[128];
    s += "// SPDX-License-Identifier: GPL-3.0-or-later\n"
         "// Made by tools/codecgen from glibc's iconv ";
    // The generated file records the glibc version whose iconv produced it.
    s += gnu_get_libc_version();
    s += " (\"GB18030\", \"GBK\"); not edited by hand.\n"
         "#include \"codec/ChineseTables.h\"\n\n"
         "namespace codec::tables {\n\n"
         "const char32_t kTwoByte[kLeads * kTrails] = {\n";
    for (int lead = 0; lead < kLeads; ++lead) {
        std::snprintf(line, sizeof line, "    // %02X\n", 0x81 + lead);
        s += line;
        for (int i = 0; i < kTrails; i += 8) {
            s += "   ";
            for (int j = i; j < i + 8 && j < kTrails; ++j) {
                std::snprintf(line, sizeof line, " 0x%X,", t.twoByte[lead * kTrails + j]);
                s += line;
            }
            s += "\n";
        }
    }
    s += "};\n\n";
    std::snprintf(line, sizeof line, "const FourByteRun kFourByteBmp[%zu] = {\n", t.bmpRuns.size());
    s += line;
    for (size_t i = 0; i < t.bmpRuns.size(); i += 6) {
        s += "   ";
        for (size_t j = i; j < i + 6 && j < t.bmpRuns.size(); ++j) {
            std::snprintf(line, sizeof line, " {%u, 0x%X},", t.bmpRuns[j].first, t.bmpRuns[j].second);
            s += line;
        }
        s += "\n";
    }
    s += "};\n\n} // namespace codec::tables\n";
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: codecgen codec/ChineseTables.cpp\n");
        return 2;
    }
    Tables tables;
    if (!build(tables)) return 1;
    const std::string text = source(tables);
    // The target is replaced only by rename after the whole text has been written and closed; on
    // any failure the temporary file is removed.
    const std::string temporary = std::string(argv[1]) + ".new";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        std::perror(temporary.c_str());
        return 1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        std::remove(temporary.c_str());
        return 1;
    }
    std::fprintf(stderr, "codecgen: %zu four-byte runs below U+10000\n", tables.bmpRuns.size());
    return 0;
}
