#include "app/Pictures.h"

#include <QImageReader>

QImage ownPicture(const QString& path) {
    QImageReader reader(path, "PNG");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
