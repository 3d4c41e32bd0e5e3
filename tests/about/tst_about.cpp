// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BuildSettings.h"
#include "app/Controls.h"
#include "app/TAboutBox.h"
#include "app/WindowIcon.h"
#include "board/ProgramIcon.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

// Stands in for the desktop's browser: remembers what it was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void layout_data();
    void layout();
    void labelRowsDoNotOverlap();
    void textsAndColours_data();
    void textsAndColours();
    void dialogSettings();
    void programIconPixels();
    void windowIconIsTheDesktopIcon();
    void enterClosesWithOkSameEachTime();
    void titleBarCloseIsCancel();
    void linkOpensSiteAndBoxStays();

private:
    // Runs the box modally; `during` runs inside its loop once it is shown.
    int execWith(const std::function<void()>& during);
    std::unique_ptr<TAboutBox> box;
};

void TestAbout::initTestCase() {
    box = std::make_unique<TAboutBox>();
}

int TestAbout::execWith(const std::function<void()>& during) {
    QTimer::singleShot(0, box.get(), [this, during] {
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        during();
    });
    return box->exec();
}

void TestAbout::layout_data() {
    // name, parent, left, top, designed width and height; sized == the control sizes itself to its
    // text, so only the corner is fixed and the size must hold the whole text.
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("designed");
    QTest::addColumn<bool>("sized");
    QTest::newRow("Panel1") << "AboutBox" << QRect(8, 8, 281, 161) << false;
    QTest::newRow("ProgramIcon") << "Panel1" << QRect(24, 16, 31, 31) << false;
    QTest::newRow("ProductName") << "Panel1" << QRect(72, 16, 126, 12) << true;
    QTest::newRow("Version") << "Panel1" << QRect(72, 48, 132, 12) << true;
    QTest::newRow("DateLabel") << "Panel1" << QRect(8, 80, 192, 12) << true;
    QTest::newRow("Comments") << "Panel1" << QRect(8, 104, 96, 12) << true;
    QTest::newRow("Label10") << "Panel1" << QRect(8, 134, 30, 12) << true;
    QTest::newRow("Label11") << "Panel1" << QRect(47, 134, 96, 12) << true;
    QTest::newRow("Label8") << "Panel1" << QRect(181, 134, 36, 12) << true;
    QTest::newRow("Label7") << "Panel1" << QRect(216, 134, 54, 12) << true;
    QTest::newRow("OKButton") << "AboutBox" << QRect(128, 178, 81, 23) << false;
}

void TestAbout::layout() {
    QFETCH(QString, parentName);
    QFETCH(QRect, designed);
    QFETCH(bool, sized);
    auto* w = box->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parentName);
    QCOMPARE(w->pos(), designed.topLeft());
    if (!sized) {
        QCOMPARE(w->size(), designed.size());
        return;
    }
    auto* label = qobject_cast<QLabel*>(w);
    QVERIFY(label);
    const QFontMetrics fm(label->font());
    QVERIFY2(label->width() >= fm.horizontalAdvance(label->text()), qPrintable(label->text()));
    QVERIFY(label->height() >= fm.height());
    QVERIFY(box->Panel1->rect().contains(label->geometry()));
    // Where the text is the designed one, so is the width (the designed number had nine digits).
    static const QStringList sameTextAsDesigned{"Version", "DateLabel", "Label10", "Label8"};
    if (sameTextAsDesigned.contains(QTest::currentDataTag())) QCOMPARE(label->width(), designed.width());
    if (label == box->Label7) QCOMPARE(label->width(), int(designed.width() / 9 * label->text().size()));
}

void TestAbout::labelRowsDoNotOverlap() {
    // The bottom row is four labels side by side; the credit above it must stay clear of it.
    const QList<QLabel*> row{box->Label10, box->Label11, box->Label8, box->Label7};
    // The designed widths let "QQ群：" reach one pixel into the number, its colon's blank edge.
    for (int i = 0; i + 1 < row.size(); ++i)
        QVERIFY2(row[i]->x() + row[i]->width() <= row[i + 1]->x() + 1, qPrintable(row[i]->objectName()));
    QVERIFY(box->Comments->geometry().bottom() < box->Label10->y());
    QVERIFY(box->DateLabel->geometry().bottom() < box->Comments->y());
    QVERIFY(box->ProductName->geometry().bottom() < box->Version->y());
}

void TestAbout::textsAndColours_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("underline");
    const QColor black(0, 0, 0), green(0, 128, 0), blue(0, 0, 255);
    const QChar colon(0xFF1A);
    QTest::newRow("ProductName") << QString("软件名称") + colon + " Sorvika" << black << false;
    QTest::newRow("Version") << QString("版 本 号") + colon + "  V 1.0.0000" << black << false;
    QTest::newRow("DateLabel") << QString("日期") + colon + "  2011/12/05" + QString(14, ' ') << black
                               << false;
    QTest::newRow("Comments") << QString("编程") + colon + "      Sorvika 开发组" << black << false;
    QTest::newRow("Label10") << QString("URL") + colon << green << false;
    QTest::newRow("Label11") << QString::fromUtf8(settings::kGameServer) << blue << true;
    QTest::newRow("Label8") << QString("QQ群") + colon << green << false;
    QTest::newRow("Label7") << QString::fromUtf8(settings::kChatGroup) << blue << false;
}

void TestAbout::textsAndColours() {
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QFETCH(bool, underline);
    const QColor black(0, 0, 0), green(0, 128, 0), blue(0, 0, 255);
    auto* l = box->findChild<QLabel*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(l);
    QCOMPARE(l->text(), text);
    // The colour the text is drawn in, read from the label's pixels: the pixel that differs most
    // from the background is nearer to this colour than to the other two ink colours.
    const QImage drawn = l->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor bg = box->palette().color(QPalette::Button);
    auto dist = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
    };
    QColor ink = bg;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (dist(drawn.pixelColor(x, y), bg) > dist(ink, bg)) ink = drawn.pixelColor(x, y);
    for (const QColor& other : {black, green, blue})
        if (other != colour)
            QVERIFY2(dist(ink, colour) < dist(ink, other),
                     qPrintable(ink.name() + " drawn, not " + colour.name()));
    QCOMPARE(l->font().underline(), underline);
    QCOMPARE(l->font().family(), QStringLiteral("宋体"));
    QCOMPARE(l->font().pixelSize(), 12);
    QCOMPARE(l->cursor().shape(), l == box->Label11 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TestAbout::dialogSettings() {
    QCOMPARE(box->windowTitle(), QStringLiteral("关于..."));
    QCOMPARE(box->size(), QSize(298, 206));
    QCOMPARE(box->minimumSize(), box->maximumSize());
    QVERIFY(!(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(box->OKButton->text(), QStringLiteral("确定"));
    QVERIFY(box->OKButton->isDefault());
    QCOMPARE(box->Panel1->outerBevel(), TPanel::Bevel::Lowered);
    QCOMPARE(box->Panel1->innerBevel(), TPanel::Bevel::None);
}

void TestAbout::programIconPixels() {
    // Rows of 5 x 5-pixel squares between brown lines at every sixth pixel.
    const char* const squares[5] = {"WWWLL", "WDLLW", "DDDWW", "LLLLW", "WWWLL"};
    const QHash<char, QRgb> colour{
        {'W', qRgb(255, 255, 255)}, {'L', qRgb(230, 210, 140)}, {'D', qRgb(215, 185, 110)}};
    const QRgb brown = qRgb(130, 95, 70);

    const QImage icon = makeProgramIcon();
    QCOMPARE(icon.size(), QSize(31, 31));
    QCOMPARE(icon.format(), QImage::Format_RGB888);
    int mismatches = 0;
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x) {
            const bool line = x == 0 || x == 6 || x == 12 || x == 18 || x == 24 || x == 30 || y == 0 ||
                              y == 6 || y == 12 || y == 18 || y == 24 || y == 30;
            const QRgb want = line ? brown : colour[squares[y / 6][x / 6]];
            if (icon.pixel(x, y) != want && ++mismatches < 5)
                qWarning("pixel %d,%d is %08x, wants %08x", x, y, icon.pixel(x, y), want);
        }
    QCOMPARE(mismatches, 0);

    // And the control shows exactly that picture.
    QCOMPARE(box->ProgramIcon->size(), icon.size());
    QCOMPARE(box->ProgramIcon->grab().toImage().convertToFormat(QImage::Format_RGB888), icon);
}

// The windows carry the picture the desktop shows for the program (its icon theme, the .exe): the
// About box's squares, at every size the title bar and the task bar ask for.
void TestAbout::windowIconIsTheDesktopIcon() {
    const QIcon icon = windowIcon();
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}}));
    for (int size : {16, 32, 48, 64})
        QCOMPARE(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32), makeDesktopIcon(size));
}

// Every showing looks the same and stands at the same place: the area inside the frame in the
// middle of the screen. Under a window manager that frames it (see CMakeLists.txt) the frame is
// known only from the first showing on, which must not move the later ones.
void TestAbout::enterClosesWithOkSameEachTime() {
    QImage first;
    QRect firstPlace;
    for (int round = 0; round < 3; ++round) {
        QImage look;
        QWidget* focused = nullptr;
        QRect place;
        const int result = execWith([&] {
            look = box->grab().toImage();
            focused = box->focusWidget();
            place = box->geometry();
            QTest::keyClick(focused, Qt::Key_Return);
        });
        QCOMPARE(result, 1);
        QCOMPARE(focused, box->OKButton);
        QVERIFY(!box->isVisible());
        const QRect screen = box->screen()->availableGeometry();
        QVERIFY2((place.center() - screen.center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("shown at %1,%2").arg(place.x()).arg(place.y())));
        if (round == 0) {
            first = look;
            firstPlace = place;
        } else {
            QCOMPARE(look, first);
            QCOMPARE(place, firstPlace);
        }
    }
}

void TestAbout::titleBarCloseIsCancel() {
    QCOMPARE(execWith([&] { box->close(); }), int(QDialog::Rejected));
}

void TestAbout::linkOpensSiteAndBoxStays() {
    UrlRecorder browser;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    bool stayedOpen = false;
    const int result = execWith([&] {
        QTest::mouseClick(box->Label7, Qt::LeftButton); // plain text: nothing happens
        QTest::mouseClick(box->Label10, Qt::LeftButton);
        QTest::mouseClick(box->Label11, Qt::LeftButton);
        stayedOpen = box->isVisible();
        QTest::mouseClick(box->OKButton, Qt::LeftButton);
    });
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(browser.opened,
             QList<QUrl>{QUrl(QStringLiteral("http://") + QString::fromUtf8(settings::kGameServer) + u'/')});
    QVERIFY(stayedOpen);
    QCOMPARE(result, 1);
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
