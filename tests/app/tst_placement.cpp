// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window opens: its laid-out place wherever it fits the screen's available area, else
// moved as little as needed; screens of every size, at every scale.
#include "app/WindowPlace.h"

#include <QMargins>
#include <QTest>

#include <cmath>

class TstPlacement : public QObject {
    Q_OBJECT
private slots:
    void placeOnScreen_data() {
        QTest::addColumn<QRect>("screen"); // in physical pixels
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QMargins>("panels"); // the desktop's panels, in device-independent pixels
        QTest::addColumn<QPoint>("place");
        const QMargins taskbar(0, 0, 0, 40), topBar(0, 32, 0, 0), none;
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << 1.0 << taskbar << QPoint(495, 119);
        QTest::newRow("1280x1024, no panel") << QRect(0, 0, 1280, 1024) << 1.0 << none << QPoint(495, 119);
        QTest::newRow("1366x768: just fits") << QRect(0, 0, 1366, 768) << 1.0 << taskbar << QPoint(495, 119);
        QTest::newRow("1024x768: left") << QRect(0, 0, 1024, 768) << 1.0 << taskbar << QPoint(270, 119);
        QTest::newRow("1024x768, top bar: left, not up")
            << QRect(0, 0, 1024, 768) << 1.0 << topBar << QPoint(270, 119);
        QTest::newRow("2560x1440 at 125 %") << QRect(0, 0, 2560, 1440) << 1.25 << taskbar << QPoint(495, 119);
        QTest::newRow("1920x1080 at 150 %: up")
            << QRect(0, 0, 1920, 1080) << 1.5 << taskbar << QPoint(495, 78);
        QTest::newRow("1400x1000 at 150 %: left and up")
            << QRect(0, 0, 1400, 1000) << 1.5 << taskbar << QPoint(179, 24);
        // Smaller than the window: its top-left corner at the area's, along the side that is too short.
        QTest::newRow("1920x1080 at 200 %") << QRect(0, 0, 1920, 1080) << 2.0 << taskbar << QPoint(206, 0);
        QTest::newRow("800x600") << QRect(0, 0, 800, 600) << 1.0 << taskbar << QPoint(46, 0);
        QTest::newRow("640x480") << QRect(0, 0, 640, 480) << 1.0 << none << QPoint(0, 0);
        QTest::newRow("800x600, top bar") << QRect(0, 0, 800, 600) << 1.0 << topBar << QPoint(46, 32);
        // A screen to the right of the primary one, which the laid-out place is not on.
        QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << 1.0 << none << QPoint(1920, 119);
    }
    void placeOnScreen() {
        QFETCH(QRect, screen);
        QFETCH(qreal, scale);
        QFETCH(QMargins, panels);
        QFETCH(QPoint, place);
        // The screen as Qt gives it at that scale (its corner stays where it is), less its panels;
        // the frame: the 752 x 575 client area, 1-pixel borders and a 26-pixel title bar.
        const QRect logical(screen.topLeft(), QSize(int(std::floor(screen.width() / scale)),
                                                    int(std::floor(screen.height() / scale))));
        const QRect available = logical - panels;
        const QSize frame(754, 602);
        const QPoint at = ::placeOnScreen(available, frame, QPoint(495, 119));
        QCOMPARE(at, place);
        // Whole on the area wherever it can be, and never above or left of it.
        if (frame.width() <= available.width() && frame.height() <= available.height())
            QVERIFY(available.contains(QRect(at, frame)));
        QVERIFY(at.x() >= available.left() && at.y() >= available.top());
    }
};

QTEST_MAIN(TstPlacement)
#include "tst_placement.moc"
