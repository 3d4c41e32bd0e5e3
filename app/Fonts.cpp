// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Fonts.h"

#include "board/Faces.h"

#include <QStringList>

namespace {

// Each face by its Chinese name, and what stands in for it where the desktop lacks it, in order:
// the shipped cut face, then the whole face it was cut from, for a character beyond the cut (a
// nickname, a leaderboard's names). The one list of them: pages in the side panel name 宋体 too.
struct Face {
    QString name;
    QStringList standIns;
    QStringList families() const { return QStringList{name} + standIns; }
};
const Face kSongTi{QStringLiteral("宋体"),
                   {QStringLiteral("SimSun"), board::kSongFace, QStringLiteral("Noto Sans Mono CJK SC")}};
const Face kHeiTi{QStringLiteral("黑体"),
                  {QStringLiteral("SimHei"), board::kHeiFace, QStringLiteral("Noto Sans CJK SC")}};

} // namespace

void installFaces() {
    static const bool installed = [] {
        board::loadShippedFaces();
        for (const Face& face : {kSongTi, kHeiTi}) {
            QFont::removeSubstitutions(face.name);
            QFont::insertSubstitutions(face.name, face.standIns);
        }
        return true;
    }();
    (void)installed;
}

QFont songTiFont(int pixelSize) {
    installFaces();
    QFont f;
    f.setFamilies(kSongTi.families());
    f.setPixelSize(pixelSize);
    return f;
}

QFont boldHeiTiFont(int pixelSize) {
    installFaces();
    QFont f;
    f.setFamilies(kHeiTi.families());
    f.setPixelSize(pixelSize);
    f.setBold(true);
    return f;
}
