#include "app/WindowIcon.h"

QIcon windowIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/images/desktop/%1.png").arg(size), QSize(size, size));
    return icon;
}
