// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/PngCheck.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace webview {
namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kSignatureSize = 8;
// Chunks never say more than 2^31 - 1 bytes.
constexpr quint32 kMaxChunkLength = 0x7fffffffu;

quint32 be32(const char* p) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

bool isChunkType(const char* type) {
    return std::all_of(type, type + 4, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// The image data, inflated into a small window that is thrown away: only how much it makes counts.
class DataInflater {
public:
    explicit DataInflater(qint64 cap) : cap_(cap) { initialised_ = ok_ = inflateInit(&stream_) == Z_OK; }
    // A stream that broke or ran past its cap still holds zlib's state.
    ~DataInflater() {
        if (initialised_) inflateEnd(&stream_);
    }
    DataInflater(const DataInflater&) = delete;
    DataInflater& operator=(const DataInflater&) = delete;

    // False as soon as the data is broken or makes more than the cap.
    bool feed(const char* data, quint32 size) {
        if (!ok_) return false;
        if (ended_) return true; // what follows the stream's end is never inflated by anyone
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream_.avail_in = size;
        while (stream_.avail_in > 0) {
            stream_.next_out = window_.data();
            stream_.avail_out = uInt(window_.size());
            const int result = inflate(&stream_, Z_NO_FLUSH);
            made_ += qint64(window_.size() - stream_.avail_out);
            if (made_ > cap_) return ok_ = false;
            if (result == Z_STREAM_END) {
                ended_ = true;
                return true;
            }
            if (result == Z_BUF_ERROR) return true; // nothing more to do with this input
            if (result != Z_OK) return ok_ = false;
        }
        return true;
    }
    qint64 made() const { return made_; }

private:
    z_stream stream_{};
    qint64 cap_;
    qint64 made_ = 0;
    bool initialised_ = false;
    bool ok_ = false;
    bool ended_ = false;
    std::array<Bytef, 64 * 1024> window_;
};

} // namespace

qint64 pngDataSize(quint32 width, quint32 height, int bitDepth, int colourType, bool interlaced) {
    int channels = 0;
    switch (colourType) {
    case 0: // grey
        channels = (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16) ? 1 : 0;
        break;
    case 3: // palette
        channels = (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8) ? 1 : 0;
        break;
    case 2: // RGB
    case 4: // grey and alpha
    case 6: // RGBA
        channels = (bitDepth == 8 || bitDepth == 16) ? (colourType == 2 ? 3 : colourType == 4 ? 2 : 4) : 0;
        break;
    default:
        break;
    }
    if (channels == 0 || width == 0 || height == 0) return 0;
    const qint64 bits = qint64(channels) * bitDepth;
    // Each row starts with its filter byte.
    const auto rows = [bits](qint64 w, qint64 h) { return w > 0 && h > 0 ? h * (1 + (w * bits + 7) / 8) : 0; };
    if (!interlaced) return rows(width, height);
    // Adam7: seven passes over sub-images, each row of each pass with its own filter byte.
    static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    for (const auto& [x0, y0, dx, dy] : kPasses)
        total += rows((qint64(width) - x0 + dx - 1) / dx, (qint64(height) - y0 + dy - 1) / dy);
    return total;
}

QByteArray checkedPng(QByteArrayView png, int maxSide, qint64 maxPixels, PngBudget& left) {
    if (png.size() < kSignatureSize || std::memcmp(png.data(), kSignature, kSignatureSize) != 0) return {};
    QByteArray kept(png.data(), kSignatureSize);
    std::unique_ptr<DataInflater> data;
    qint64 dataSize = 0;
    bool headerSeen = false, dataSeen = false, dataEnded = false, paletteSeen = false, needsPalette = false;
    for (qsizetype at = kSignatureSize;;) {
        if (png.size() - at < 12) return {}; // cut short before its end
        const char* chunk = png.data() + at;
        const quint32 length = be32(chunk);
        if (length > kMaxChunkLength || qint64(length) > png.size() - at - 12) return {};
        const char* type = chunk + 4;
        const char* body = chunk + 8;
        if (!isChunkType(type)) return {};
        if (be32(body + length) != quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(type), length + 4)))
            return {};
        at += 12 + qsizetype(length);
        const QByteArrayView whole(chunk, 12 + qsizetype(length));
        const QByteArrayView name(type, 4);
        if (!headerSeen) {
            if (name != "IHDR" || length != 13) return {};
            const quint32 width = be32(body), height = be32(body + 4);
            const int bitDepth = uchar(body[8]), colourType = uchar(body[9]);
            const int compression = uchar(body[10]), filter = uchar(body[11]), interlace = uchar(body[12]);
            if (width == 0 || height == 0 || width > quint32(maxSide) || height > quint32(maxSide) ||
                qint64(width) * height > maxPixels || compression != 0 || filter != 0 || interlace > 1)
                return {};
            dataSize = pngDataSize(width, height, bitDepth, colourType, interlace == 1);
            needsPalette = colourType == 3;
            if (dataSize == 0) return {};
            // Paid for before any work: what the decoder will make and what it will inflate.
            const qint64 pixels = qint64(width) * height;
            if (pixels > left.pixels || dataSize > left.inflated) return {};
            left.pixels -= pixels;
            data = std::make_unique<DataInflater>(dataSize);
            headerSeen = true;
            kept += whole;
            continue;
        }
        if (name == "IEND") {
            if (!dataSeen) return {};
            kept += whole;
            break; // whatever follows is never read
        }
        if (name == "IDAT") {
            if (dataEnded || (needsPalette && !paletteSeen)) return {}; // data comes in one run, after its palette
            dataSeen = true;
            const qint64 before = data->made();
            const bool fits = data->feed(body, length);
            left.inflated -= data->made() - before;
            if (!fits) return {};
            kept += whole;
            continue;
        }
        if (dataSeen) dataEnded = true;
        if (name == "PLTE") {
            if (paletteSeen || dataSeen || length == 0 || length % 3 != 0 || length > 768) return {};
            paletteSeen = true;
            kept += whole;
        } else if (name == "tRNS") {
            if (dataSeen || length > 256) return {};
            kept += whole;
        } else if (name == "IHDR" || (type[0] >= 'A' && type[0] <= 'Z')) {
            return {}; // a second header, or a critical chunk no decoder may skip
        }
        // Any other chunk is ancillary: dropped as it is, never inflated.
    }
    if (data->made() != dataSize) return {}; // rows missing
    return kept;
}

} // namespace webview
