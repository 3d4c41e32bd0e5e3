// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowIcon.h"

#include "app/Pictures.h"

QIcon windowIcon() {
    QIcon icon;
    // Adding each size lets Qt pick the closest picture for every place.
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(ownPicture(QStringLiteral(":/images/desktop/%1.png").arg(size))));
    return icon;
}
