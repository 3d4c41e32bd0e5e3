#include "app/Fonts.h"

#include <QFontDatabase>
#include <QResource>
#include <QStringList>

namespace {

// Builds for Linux carry the stand-ins cut down to the characters of the window's own texts
// (tools/faces/subset_face.py). A whole CJK face is a file of 16 MB whose outlines lie far apart,
// and each character drawn from it maps another stretch of that file into the process; the cut
// faces are a few dozen kilobytes of the program itself. A character they lack (a nickname, a
// leaderboard's names) comes from the whole face named after them, as before.

// Each face by its Chinese name, and what stands in for it where the desktop lacks it, in order.
struct Face {
    QString name;
    QStringList standIns;
    QStringList families() const { return QStringList{name} + standIns; }
};
const Face kSongTi{QStringLiteral("宋体"),
                   {QStringLiteral("SimSun"), QStringLiteral("Sorvika Song"), QStringLiteral("Noto Sans Mono CJK SC")}};
const Face kHeiTi{QStringLiteral("黑体"),
                  {QStringLiteral("SimHei"), QStringLiteral("Sorvika Hei"), QStringLiteral("Noto Sans CJK SC")}};

void registerStandIns() {
    static const bool registered = [] {
#ifdef SORVIKA_STANDIN_FACES
        for (const char* path : {":/faces/song.otf", ":/faces/hei.otf"}) {
            // Stored uncompressed, so the font database reads the program's own pages, not a copy.
            const QResource face(QString::fromLatin1(path));
            if (face.isValid() && face.compressionAlgorithm() == QResource::NoCompression)
                QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                    reinterpret_cast<const char*>(face.data()), qsizetype(face.size())));
        }
#endif
        // Pages in the side panel name 宋体 themselves. Replacing the list, rather than adding to
        // it, keeps the stand-in ahead of whatever else named itself for 宋体 earlier.
        for (const Face& face : {kSongTi, kHeiTi}) {
            QFont::removeSubstitutions(face.name);
            QFont::insertSubstitutions(face.name, face.standIns);
        }
        return true;
    }();
    (void)registered;
}

} // namespace

QFont songTiFont(int pixelSize) {
    registerStandIns();
    QFont f;
    f.setFamilies(kSongTi.families());
    f.setPixelSize(pixelSize);
    return f;
}

QFont boldHeiTiFont(int pixelSize) {
    registerStandIns();
    QFont f;
    f.setFamilies(kHeiTi.families());
    f.setPixelSize(pixelSize);
    f.setBold(true);
    return f;
}
