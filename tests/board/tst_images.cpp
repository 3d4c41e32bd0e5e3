// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/ProgramIcon.h"

#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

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

// How far a freshly drawn picture may stray from the committed one: every channel of every pixel
// within 2 levels, compared premultiplied. Anti-aliased edges and gradients come out of floating-point
// arithmetic whose last bit depends on the CPU and the code paths the libraries pick for it (SIMD
// blending, fused multiply-add in sin/cos); measured, that moves a pixel by one level, and a second
// rounding (premultiplying) can add one more. Premultiplied, because an unpremultiplied colour under
// an alpha of a few levels swings by dozens for the same one-level change. Whatever a person could
// see (a colour, a shape moved by a fraction of a pixel, an edge, a size) moves some pixel by more.
constexpr int kLevelsOff = 2;

// Empty when `fresh` is `committed` within the tolerance, else what is off and where.
QString differenceBeyondRounding(const QImage& committed, const QImage& fresh) {
    if (committed.size() != fresh.size())
        return QStringLiteral("size %1x%2, not %3x%4")
            .arg(fresh.width())
            .arg(fresh.height())
            .arg(committed.width())
            .arg(committed.height());
    const QImage a = committed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = fresh.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int off = 0;
    int worst = 0;
    QPoint worstAt;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                                    std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            off += d > 0;
            if (d > worst) {
                worst = d;
                worstAt = {x, y};
            }
        }
    if (worst <= kLevelsOff) return {};
    return QStringLiteral("%1 pixels differ, up to %2 levels at (%3, %4): %5 drawn, %6 committed")
        .arg(off)
        .arg(worst)
        .arg(worstAt.x())
        .arg(worstAt.y())
        .arg(b.pixel(worstAt), 8, 16, QChar('0'))
        .arg(a.pixel(worstAt), 8, 16, QChar('0'));
}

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
        QStringList names = {"background.png", "streak.png"};
        for (const char* name : kToolImages)
            names << QString::fromLatin1(name);
        for (int size : kDesktopIconSizes)
            names << QStringLiteral("desktop/%1.png").arg(size);
        for (const QString& name : names) {
            const QImage fresh(dir.filePath(name));
            QVERIFY2(!fresh.isNull(), qPrintable(name));
            const QString off = differenceBeyondRounding(load(name), fresh);
            QVERIFY2(off.isEmpty(), qPrintable(name + ": " + off));
        }
#endif
    }

    // The tolerance lets a CPU's rounding through and nothing a person could see: each row changes
    // a committed picture as a rounding or a real edit would.
    void toleranceTellsRoundingFromChange_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::function<void(QImage&)>>("change");
        QTest::addColumn<bool>("seen");
        using Change = std::function<void(QImage&)>;
        // Adds `levels` to every channel of the pixels `pick` chooses (premultiplied, kept valid).
        auto nudge = [](int levels, std::function<bool(int, int, QRgb)> pick) -> Change {
            return [=](QImage& img) {
                img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x) {
                        const QRgb c = img.pixel(x, y);
                        if (!pick(x, y, c)) continue;
                        const int a = std::clamp(qAlpha(c) + levels, 0, 255);
                        auto ch = [&](int v) { return std::clamp(v + levels, 0, a); };
                        img.setPixel(x, y, qRgba(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)), a));
                    }
            };
        };
        auto edge = [](int, int, QRgb c) { return qAlpha(c) > 0 && qAlpha(c) < 255; };
        auto every = [](int, int, QRgb) { return true; };
        QTest::newRow("edges one level up") << "tool54.png" << nudge(1, edge) << false;
        QTest::newRow("edges two levels down") << "tool16.png" << nudge(-2, edge) << false;
        QTest::newRow("sky two levels lighter") << "background.png" << nudge(2, every) << false;
        QTest::newRow("edges three levels up") << "tool54.png" << nudge(3, edge) << true;
        QTest::newRow("one pixel three levels off")
            << "tool50.png" << nudge(3, [](int x, int y, QRgb) { return x == 8 && y == 8; }) << true;
        QTest::newRow("a new opaque pixel in a transparent corner")
            << "tool14.png" << Change([](QImage& img) { img.setPixel(0, 0, qRgb(90, 160, 245)); }) << true;
        QTest::newRow("a faint dot in a transparent corner")
            << "tool14.png" << Change([](QImage& img) { img.setPixel(0, 0, qRgba(0, 0, 0, 3)); }) << true;
        QTest::newRow("moved right by one pixel") << "tool52.png" << Change([](QImage& img) {
            img = img.copy(-1, 0, img.width(), img.height());
        }) << true;
        // What drawing the same picture a tenth of a pixel further right gives: each pixel takes a
        // tenth of its left neighbour's coverage in place of its own.
        QTest::newRow("moved by a tenth of a pixel") << "tool50.png" << Change([](QImage& img) {
            const QImage was = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            img = was;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 1; x < img.width(); ++x) {
                    const QRgb l = was.pixel(x - 1, y), c = was.pixel(x, y);
                    auto mix = [](int left, int own) { return (left + 9 * own + 5) / 10; };
                    img.setPixel(x, y, qRgba(mix(qRed(l), qRed(c)), mix(qGreen(l), qGreen(c)),
                                             mix(qBlue(l), qBlue(c)), mix(qAlpha(l), qAlpha(c))));
                }
        }) << true;
        QTest::newRow("the streak's centre one shade deeper") << "streak.png" << Change([](QImage& img) {
            img.setPixel(7, 7, QColor(img.pixel(7, 7)).darker(105).rgb());
        }) << true;
        QTest::newRow("cropped by one row") << "desktop/48.png" << Change([](QImage& img) {
            img = img.copy(0, 0, 48, 47);
        }) << true;
    }
    void toleranceTellsRoundingFromChange() {
        QFETCH(QString, name);
        QFETCH(std::function<void(QImage&)>, change);
        QFETCH(bool, seen);
        const QImage committed = load(name);
        QVERIFY(!committed.isNull());
        QImage changed = committed;
        change(changed);
        const QString off = differenceBeyondRounding(committed, changed);
        QVERIFY2(off.isEmpty() != seen, qPrintable(seen ? "not caught" : "not tolerated: " + off));
    }
};

QTEST_MAIN(TestImages)
#include "tst_images.moc"
