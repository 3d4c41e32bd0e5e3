#include "board/ProgramIcon.h"

#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QImage load(const QString& name) {
    return QImage(QStringLiteral(SORVIKA_IMAGES_DIR "/") + name);
}

// PNG colour type from the IHDR chunk: 2 is truecolour without alpha, 24 bits a pixel with bit
// depth 8; 3 is a palette picture.
std::pair<int, int> pngDepthAndColourType(const QString& name) {
    QFile f(QStringLiteral(SORVIKA_IMAGES_DIR "/") + name);
    if (!f.open(QIODevice::ReadOnly)) return {-1, -1};
    const QByteArray head = f.read(26);
    if (head.size() < 26) return {-1, -1};
    return {static_cast<unsigned char>(head[24]), static_cast<unsigned char>(head[25])};
}

bool near(QRgb c, int r, int g, int b, int tolerance) {
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
           std::abs(qBlue(c) - b) <= tolerance;
}

const int kDesktopIconSizes[] = {16, 32, 48, 64, 128, 256};

const char* const kToolImages[] = {"tool14.png", "tool16.png", "tool17.png", "tool48.png",
                                   "tool49.png", "tool50.png", "tool51.png", "tool52.png",
                                   "tool53.png", "tool54.png", "tool55.png"};

} // namespace

class TestImages : public QObject {
    Q_OBJECT

private slots:
    void background() {
        const QImage img = load("background.png");
        QCOMPARE(img.size(), QSize(537, 557));
        QVERIFY(!img.hasAlphaChannel());
        QCOMPARE(pngDepthAndColourType("background.png"), std::make_pair(8, 3));
        QVERIFY(near(img.pixel(10, 0), 212, 233, 251, 6));   // sky at the top
        QVERIFY(near(img.pixel(10, 300), 240, 247, 255, 0)); // pale blue below
        QVERIFY(near(img.pixel(300, 556), 240, 247, 255, 0));
        // The white strip: 4 columns wide along the right edge from row 472 down.
        for (int y : {472, 500, 556})
            for (int x = 533; x < 537; ++x)
                QCOMPARE(img.pixel(x, y) & 0xffffff, 0xffffffu);
        QVERIFY(img.pixel(532, 500) != img.pixel(533, 500));
        QVERIFY(img.pixel(535, 471) != img.pixel(535, 472));
    }

    void streakMark() {
        const QImage img = load("streak.png");
        QCOMPARE(img.size(), QSize(14, 14));
        QVERIFY(!img.hasAlphaChannel());
        QCOMPARE(pngDepthAndColourType("streak.png"), std::make_pair(8, 2));
        QCOMPARE(img.pixel(0, 0) & 0xffffff, 0xfefefeu); // near-white, not transparent
        QCOMPARE(img.pixel(13, 0) & 0xffffff, 0xfefefeu);
        const QRgb centre = img.pixel(7, 7);
        QVERIFY(qRed(centre) > 230 && qGreen(centre) > 180 && qBlue(centre) < 140); // golden
    }

    void toolbarImages() {
        for (const char* name : kToolImages) {
            const QImage img = load(QString::fromLatin1(name));
            QVERIFY2(img.size() == QSize(16, 16), name);
            QVERIFY2(img.hasAlphaChannel(), name);
            QVERIFY2(qAlpha(img.pixel(0, 0)) == 0, name);
        }
        // Every disabled picture is grey: no colour left in it.
        for (const char* name : {"tool17.png", "tool49.png", "tool51.png", "tool53.png", "tool55.png"}) {
            const QImage img = load(QString::fromLatin1(name)).convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const QRgb c = img.pixel(x, y);
                    QVERIFY2(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c), name);
                }
        }
    }

    void icons() {
        QCOMPARE(load("icon32.png").size(), QSize(32, 32));
        QCOMPARE(load("icon16.png").size(), QSize(16, 16));
    }

    // The desktop's icons are the About box's squares, drawn on whole pixels: every pixel is either
    // transparent or one of the picture's four colours, never a blend of them.
    void desktopIcons_data() {
        QTest::addColumn<int>("size");
        for (int size : kDesktopIconSizes)
            QTest::addRow("%d px", size) << size;
    }
    void desktopIcons() {
        QFETCH(int, size);
        const QImage img =
            load(QStringLiteral("desktop/%1.png").arg(size)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(img.size(), QSize(size, size));
        const QImage about = makeProgramIcon();
        QSet<QRgb> palette = {0};
        for (int y = 0; y < about.height(); ++y)
            for (int x = 0; x < about.width(); ++x)
                palette.insert(about.pixel(x, y) | 0xff000000u);
        QRect opaque;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb c = img.pixel(x, y);
                QVERIFY2(palette.contains(qAlpha(c) ? c : 0), qPrintable(QString("(%1, %2)").arg(x).arg(y)));
                if (qAlpha(c)) opaque |= QRect(x, y, 1, 1);
            }
        // Centred: as much margin on the right and at the bottom as on the left and at the top.
        QCOMPARE(opaque.width(), opaque.height());
        QCOMPARE(opaque.left(), size - 1 - opaque.right());
        QCOMPARE(opaque.top(), opaque.left());
        QVERIFY(opaque.width() >= size * 3 / 4);
        // Framed by the line colour, and each square in the colour of its square in the About box.
        const int mid = opaque.top() + opaque.height() / 2;
        QCOMPARE(img.pixel(opaque.left(), mid), about.pixel(0, 15) | 0xff000000u);
        QCOMPARE(img.pixel(opaque.right(), mid), about.pixel(30, 15) | 0xff000000u);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) {
                const int x = opaque.left() + (2 * c + 1) * opaque.width() / 10;
                const int y = opaque.top() + (2 * r + 1) * opaque.height() / 10;
                QCOMPARE(img.pixel(x, y), about.pixel(6 * c + 3, 6 * r + 3) | 0xff000000u);
            }
    }

    void generatorReproducesThem() {
#ifndef SORVIKA_IMAGEGEN
        QSKIP("the picture generator runs on the build machine only; this build leaves it out");
#else
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess gen;
        gen.start(QStringLiteral(SORVIKA_IMAGEGEN), {dir.path()});
        QVERIFY(gen.waitForFinished(60000));
        QCOMPARE(gen.exitCode(), 0);
        QStringList names = {"background.png", "streak.png", "icon32.png", "icon16.png"};
        for (const char* name : kToolImages)
            names << QString::fromLatin1(name);
        for (int size : kDesktopIconSizes)
            names << QStringLiteral("desktop/%1.png").arg(size);
        for (const QString& name : names) {
            const QImage committed = load(name).convertToFormat(QImage::Format_ARGB32);
            const QImage fresh = QImage(dir.filePath(name)).convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(!fresh.isNull(), qPrintable(name));
            QVERIFY2(committed == fresh, qPrintable(name));
        }
#endif
    }
};

QTEST_MAIN(TestImages)
#include "tst_images.moc"
