// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/Faces.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QResource>

namespace board {

void loadShippedFaces() {
    // A whole CJK face is a file of 16 MB whose outlines lie far apart, and each character drawn
    // from it maps another stretch of that file into the process; the cut faces are a few dozen
    // kilobytes of the program itself. Stored uncompressed, so that the font database reads the
    // program's own pages rather than a copy.
    static const bool loaded = [] {
        for (const char* path : {":/faces/song.otf", ":/faces/hei.otf"}) {
            const QResource face(QString::fromLatin1(path));
            if (face.isValid() && face.compressionAlgorithm() == QResource::NoCompression)
                QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                    reinterpret_cast<const char*>(face.data()), qsizetype(face.size())));
        }
        return true;
    }();
    (void)loaded;
}

} // namespace board
