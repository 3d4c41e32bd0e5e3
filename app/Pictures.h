// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

// One of the program's own pictures (all PNG, in its resources). Read as PNG by name: a reader left
// to find the format itself loads and asks every image format plugin Qt has first, which costs the
// start some milliseconds and a few libraries.
QImage ownPicture(const QString& path);
