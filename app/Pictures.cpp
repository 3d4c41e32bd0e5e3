// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Pictures.h"

#include <QImageReader>

QImage ownPicture(const QString& path) {
    QImageReader reader(path, "PNG");
    // With detection off the reader uses only the PNG handler.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
