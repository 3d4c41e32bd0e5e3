// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken property stops the run the way a crash does, so that libFuzzer keeps the input and the
// replay of a corpus fails its test.
namespace fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

inline QByteArrayView bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), qsizetype(size)};
}

// Every high surrogate followed by a low one and every low one preceded by a high one: text that
// any consumer (a widget, a file, the network) takes as it is.
inline bool isWellFormed(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate()) {
            if (i + 1 == text.size() || !text[i + 1].isLowSurrogate()) return false;
            ++i;
        } else if (text[i].isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

} // namespace fuzz

#define FUZZ_CHECK(condition)                                                                            \
    do {                                                                                                 \
        if (!(condition)) ::fuzz::fail(#condition, __FILE__, __LINE__);                                  \
    } while (0)
