// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace webview {

// What is left of a page's decoding work: pixels made and bytes inflated, over all its images.
// Every image checked spends from it, refused ones too: their work was done all the same.
struct PngBudget {
    qint64 pixels;
    qint64 inflated;
};

// A PNG as the decoder may see it, or empty when it is refused. Its chunks are walked with their
// lengths and checksums checked; only what makes its pixels is kept (IHDR, PLTE, tRNS, IDAT, IEND):
// text, colour profiles, animation and every other ancillary chunk go without being inflated, so
// that a decoder never makes a gigabyte of text out of a small file. Its header must be well formed
// and within maxSide and maxPixels; its image data is inflated here, once, under a cap of what the
// header's size needs (rows, filter bytes and interlace passes), and must come out exactly that
// long. `left` is charged before the decoder runs, and an image it cannot pay for is refused
// before anything is inflated.
QByteArray checkedPng(QByteArrayView png, int maxSide, qint64 maxPixels, PngBudget& left);

// The bytes the image data of a PNG of that size and format inflates to; 0 for a format PNG does
// not have.
qint64 pngDataSize(quint32 width, quint32 height, int bitDepth, int colourType, bool interlaced);

} // namespace webview
