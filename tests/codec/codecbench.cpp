// SPDX-License-Identifier: GPL-3.0-or-later
// How long the page decoders take over a megabyte: run by hand (best of several runs, in
// milliseconds), not by CTest, since a time depends on the machine.
//   codecbench [runs]
#include "codec/Gb18030.h"
#include "codec/Gbk.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

constexpr qsizetype kMB = 1 << 20;

// A GB2312 ideograph (B0A1..F7FE, all assigned but D7FA..D7FE).
void appendHanzi(QByteArray& bytes, QRandomGenerator& random) {
    const int lead = 0xb0 + int(random.bounded(0xf8 - 0xb0));
    const int trail = 0xa1 + int(random.bounded(lead == 0xd7 ? 0xfa - 0xa1 : 0xff - 0xa1));
    bytes += char(lead);
    bytes += char(trail);
}

void appendFourByte(QByteArray& bytes, quint32 pointer) {
    bytes += char(0x81 + pointer / 12600);
    bytes += char(0x30 + pointer / 1260 % 10);
    bytes += char(0x81 + pointer / 10 % 126);
    bytes += char(0x30 + pointer % 10);
}

// Chinese prose as a server writes it: ideographs with some ASCII markup between them, and in
// GB18030 now and then a character that needs four bytes (one of the BMP, one beyond it).
QByteArray chineseText(bool fourByte, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes;
    bytes.reserve(kMB + 64);
    while (bytes.size() < kMB) {
        for (int i = 0; i < 12; ++i)
            appendHanzi(bytes, random);
        bytes += "<p>a, ";
        if (fourByte) {
            appendFourByte(bytes, random.bounded(39420u));           // BMP, GB18030 only
            appendFourByte(bytes, 189000 + random.bounded(100000u)); // beyond the BMP
        }
    }
    bytes.truncate(kMB);
    return bytes;
}

QByteArray fourByteOnly(quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes;
    bytes.reserve(kMB);
    while (bytes.size() < kMB)
        appendFourByte(bytes,
                       random.bounded(2u) ? random.bounded(39420u) : 189000 + random.bounded(1048576u));
    return bytes;
}

// The worst case of a decoder that hands the stretches between four-byte characters elsewhere.
QByteArray alternating(quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes;
    bytes.reserve(kMB + 8);
    while (bytes.size() < kMB) {
        appendHanzi(bytes, random);
        appendFourByte(bytes, random.bounded(39420u));
    }
    bytes.truncate(kMB);
    return bytes;
}

QByteArray randomBytes(quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(kMB, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random.bounded(256u));
    return bytes;
}

double bestMs(int runs, const std::function<QString()>& decode) {
    double best = std::numeric_limits<double>::max();
    qsizetype sink = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        sink += decode().size();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return sink > 0 ? best : -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QByteArray gbk = chineseText(false, 1);
    const QByteArray gb18030 = chineseText(true, 2);
    const QByteArray fourBytes = fourByteOnly(3);
    const QByteArray mixed = alternating(4);
    const QByteArray noise = randomBytes(5);
    QByteArray damaged = gbk;
    for (qsizetype i = 0; i < damaged.size(); i += 97)
        damaged[i] = char(0xff);
    const struct {
        const char* name;
        std::function<QString()> decode;
    } cases[] = {
        {"GBK, 1 MB of Chinese text", [&] { return codec::fromGbkForDisplay(gbk); }},
        {"GBK, the same with a bad byte every 97", [&] { return codec::fromGbkForDisplay(damaged); }},
        {"GB18030, 1 MB of Chinese text with four-byte characters",
         [&] { return codec::fromGb18030ForDisplay(gb18030); }},
        {"GB18030, 1 MB of four-byte characters only",
         [&] { return codec::fromGb18030ForDisplay(fourBytes); }},
        {"GB18030, 1 MB of GBK text", [&] { return codec::fromGb18030ForDisplay(gbk); }},
        {"GB18030, two- and four-byte characters alternating",
         [&] { return codec::fromGb18030ForDisplay(mixed); }},
        {"GBK, 1 MB of random bytes", [&] { return codec::fromGbkForDisplay(noise); }},
        {"GB18030, 1 MB of random bytes", [&] { return codec::fromGb18030ForDisplay(noise); }},
    };
    std::printf("best of %d runs\n", runs);
    for (const auto& c : cases)
        std::printf("%10.2f ms  %s\n", bestMs(runs, c.decode), c.name);
    return 0;
}
