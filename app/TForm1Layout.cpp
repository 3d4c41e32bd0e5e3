// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controls: their places, sizes, colours, fonts and wiring.
#include "app/BuildSettings.h"
#include "app/Caption.h"
#include "app/Fonts.h"
#include "app/Pictures.h"
#include "app/WindowPlace.h"
#include "app/TForm1.h"
#include "webview/TWebBrowser.h"

#include <QHBoxLayout>
#include <QTimer>

namespace {

// The client area is 752 x 575: the board on the left, the 216-wide side panel from x 536 (536 +
// 216 = 752), and the 18-high status bar from y 557 (557 + 18 = 575).
constexpr int kClientWidth = 752;
constexpr int kClientHeight = 575;
constexpr QPoint kLaidOutPlace(495, 119);
// Shared by the side panel, its inner panel, the toolbar and the clock label's background, so they
// read as one surface.
const QColor kPanelColour(247, 246, 245); // 16119543
const QColor kToolbarFrameColour(240, 251, 255);

// Index 14, for example, loads ":/images/tool14.png", converted to a pixmap for ImageList1.
QPixmap toolImage(int index) {
    return QPixmap::fromImage(ownPicture(QStringLiteral(":/images/tool%1.png").arg(index)));
}

} // namespace

void TForm1::buildControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(windowCaption(QString::fromUtf8(settings::kChatGroup)));
    // Fixed single border: system menu and close box only, no minimise or maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    // The window starts at its laid-out place; keepOnScreen only corrects that at the first show,
    // once the frame size is known.
    move(kLaidOutPlace);
    // On the screen as a whole: the laid-out place where the window fits, else the least move that
    // makes it fit (a 1024 x 768 screen, or 1400 x 1000 at 150 %).
    keepOnScreen(*this, kLaidOutPlace);
    setFont(songTiFont(12));
    // The form is painted in the button-face colour. Set as the window colour rather than as a
    // background role, since children inherit a role and would then paint in button colours too.
    QPalette formPalette = palette();
    formPalette.setColor(QPalette::Window, formPalette.color(QPalette::Button));
    setPalette(formPalette);
    setAutoFillBackground(true);

    // The board is given the play session to paint from, and its presses come back, already
    // located, through Image1MouseDown.
    Image1 = new board::BoardView(play_, this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->move(0, 0);
    connect(Image1, &board::BoardView::pressed, this, &TForm1::Image1MouseDown);

    Image2 = new TImage(this, {120, 120});
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->move(328, 240);
    Image2->hide();

    Image4 = new TImage(this, {14, 14}, ownPicture(QStringLiteral(":/images/streak.png")));
    Image4->setObjectName(QStringLiteral("Image4"));
    Image4->move(368, 504);
    Image4->hide();

    // Five panels of widths 50, 50, 45, 50 and 50: panel 0 labels the time, panel 1 gets the
    // elapsed count from ShowClock, panel 2 the puzzle's "ID:" from btnStartClick, and panel 3
    // holds a blank.
    StatusBar1 = new TStatusBar(this, {50, 50, 45, 50, 50});
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(0, 557, 752, 18);
    StatusBar1->setPanelText(0, QStringLiteral("用时："));
    StatusBar1->setPanelText(3, QStringLiteral(" "));

    // The session starts and stops its two timers; the window shows what their ticks bring.
    Timer1 = &play_.clockTimer();
    // Each clock tick goes to Timer1Timer, which redraws the clock texts only when play_.tick()
    // reports a change.
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer2 = &play_.hintTimer();
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);

    // These are the pictures the toolbar buttons use: 14 for start, 16 and 17 for the hint button
    // and its disabled look, and 48 to 55 as pairs for the other four. They must be loaded before
    // buildSidePanel, because addToolButton looks them up with operator[], and a missing index
    // would quietly give an empty pixmap.
    for (int index : {14, 16, 17, 48, 49, 50, 51, 52, 53, 54, 55})
        ImageList1[index] = toolImage(index);

    buildSidePanel();
}

void TForm1::buildSidePanel() {
    Panel1 = new TPanel(this, kPanelColour, TPanel::Bevel::Raised, TPanel::Bevel::Lowered);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The side panel fills the right 216 pixels from the top down to the status bar.
    Panel1->setGeometry(536, 0, 216, 557);

    Panel2 = new TPanel(Panel1, kPanelColour, TPanel::Bevel::Raised, TPanel::Bevel::None);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(2, 2, 212, 119);

    // Labels sit at x 8 and are 30 wide; boxes sit at x 40 and are 105 wide. Each label shares its
    // top with its box, so one top value places a whole row.
    auto label = [this](const char* name, const QString& text, int top) {
        auto* l = new QLabel(text, Panel2);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(8, top, 30, 12);
        return l;
    };
    auto box = [this](const char* name, int top, bool readOnly) {
        auto* e = new QLineEdit(Panel2);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(40, top, 105, 20);
        e->setReadOnly(readOnly);
        // Read-only boxes take the tooltip background as their base colour, which sets them apart
        // from the editable name box.
        if (readOnly) {
            QPalette p = e->palette();
            p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
            e->setPalette(p);
        }
        return e;
    };
    Label1 = label("Label1", QStringLiteral("昵称:"), 16);
    edMyname = box("edMyname", 16, false);
    // The window's eventFilter sees the name box's events.
    edMyname->installEventFilter(this);
    Label2 = label("Label2", QStringLiteral("头衔:"), 40);
    edLevel = box("edLevel", 40, true);
    Label4 = label("Label4", QStringLiteral("最快:"), 64);
    edMinTime = box("edMinTime", 64, true);
    CheckBox1 = new QCheckBox(QStringLiteral("显示候选项"), Panel2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(8, 94, 97, 17);
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm1::CheckBox1Click);
    // The rank row stands below the panel's bottom edge and is never seen; the box is filled all the same.
    Label3 = label("Label3", QStringLiteral("排名:"), 120);
    ednetOrder = box("ednetOrder", 120, true);
    // Tab goes from name to title, rank, the check box and best time. The calls below then put
    // Memo1 before Panel2, and the web view and toolbar after the check box.
    setTabOrder(edMyname, edLevel);
    setTabOrder(edLevel, ednetOrder);
    setTabOrder(ednetOrder, CheckBox1);
    setTabOrder(CheckBox1, edMinTime);

    // Made before the clock label, the web view and the hidden controls, so those later siblings
    // stack above the toolbar where they overlap. The clock label starts at y 149, one pixel
    // inside the toolbar's 121 + 29.
    buildToolbar();

    lblTime = new QLabel(QStringLiteral("00:00:00"), Panel1);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setGeometry(33, 149, 152, 35);
    lblTime->setFont(boldHeiTiFont(35));
    QPalette clockPalette = lblTime->palette();
    clockPalette.setColor(QPalette::WindowText, QColor(0, 128, 128));
    // With auto-fill on, the label paints the panel colour behind its digits and covers whatever
    // lies beneath.
    clockPalette.setColor(QPalette::Window, kPanelColour);
    lblTime->setPalette(clockPalette);
    lblTime->setAutoFillBackground(true);

    WB = new webview::TWebBrowser(Panel1);
    // Ends at y 553, inside the panel's 557; until its view is created it stays a blank
    // placeholder.
    WB->setGeometry(3, 184, 209, 369);

    Image3 = new TImage(Panel1, {537, 557}, ownPicture(QStringLiteral(":/images/background.png")));
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->move(88, 216);
    Image3->hide();

    // The bank itself is compiled into game/; this hidden box only keeps the control in its place.
    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(152, 216, 169, 361);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setReadOnly(true);
    Memo1->hide();

    setTabOrder(Memo1, Panel2);
    setTabOrder(CheckBox1, WB);
    setTabOrder(WB, RzToolbar1);
}

QToolButton* TForm1::addToolButton(const char* name, int width, const QString& hint, int image,
                                   int disabledImage) {
    auto* b = new QToolButton(RzToolbar1);
    b->setObjectName(QLatin1String(name));
    // Height 25 fits the 29-high toolbar under its top margin of 2.
    b->setFixedSize(width, 25);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // With no focus, a click on a button leaves keyboard focus where it was, for example in the
    // name box.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(hint);
    QIcon icon(ImageList1[image]);
    // A disabledImage of -1 adds no picture, and Qt then draws its own greyed form of the icon.
    if (disabledImage >= 0) icon.addPixmap(ImageList1[disabledImage], QIcon::Disabled);
    b->setIcon(icon);
    b->setIconSize({16, 16});
    // The layout must already exist, so buildToolbar makes the row before any button or spacer is
    // added.
    RzToolbar1->layout()->addWidget(b);
    return b;
}

QWidget* TForm1::addSpacer(const char* name) {
    auto* s = new QWidget(RzToolbar1);
    s->setObjectName(QLatin1String(name));
    s->setFixedSize(8, 25);
    RzToolbar1->layout()->addWidget(s);
    return s;
}

void TForm1::buildToolbar() {
    RzToolbar1 = new TPanel(Panel1, kPanelColour, TPanel::Bevel::None, TPanel::Bevel::None);
    RzToolbar1->setObjectName(QStringLiteral("RzToolbar1"));
    // Set directly below Panel2 (2 + 119 = 121).
    RzToolbar1->setGeometry(2, 121, 212, 29);
    RzToolbar1->setProperty("flatFrameColour", kToolbarFrameColour);
    // A grooved border on the top side only.
    auto* groove = new QFrame(RzToolbar1);
    groove->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    groove->setGeometry(0, 0, 212, 2);
    auto* row = new QHBoxLayout(RzToolbar1);
    // The top margin of 2 clears the groove line drawn at y 0 to 1.
    row->setContentsMargins(4, 2, 0, 0);
    row->setSpacing(0);
    row->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    btnStart = addToolButton("btnStart", 28, QStringLiteral("开始"), 14, -1);
    RzSpacer3 = addSpacer("RzSpacer3");
    BtnAuto2 = addToolButton("BtnAuto2", 25, QStringLiteral("提示"), 16, 17);
    // Disabled until the hint delay has run out; Timer2Timer then enables it according to
    // play_.hintReady().
    BtnAuto2->setEnabled(false);
    RzSpacer1 = addSpacer("RzSpacer1");
    Btn = addToolButton("Btn", 25, QString(), 48, 49);
    // A hidden widget takes no room in the row, and no slot is connected to this button.
    Btn->hide();
    BtnInternet = addToolButton("BtnInternet", 25, QStringLiteral("更新排名信息"), 50, 51);
    RzSpacer2 = addSpacer("RzSpacer2");
    BtnViewList = addToolButton("BtnViewList", 25, QStringLiteral("排行榜"), 52, 53);
    RzSpacer4 = addSpacer("RzSpacer4");
    BtnHelp = addToolButton("BtnHelp", 25, QStringLiteral("关于"), 54, 55);
    // Shown widths add up to 4 + 28 + 8 + 25 + 8 + 25 + 8 + 25 + 8 + 25 = 164 of 212; the stretch
    // takes the rest, keeping the buttons at the left.
    row->addStretch(1);

    connect(btnStart, &QToolButton::clicked, this, &TForm1::btnStartClick);
    connect(BtnAuto2, &QToolButton::clicked, this, &TForm1::BtnAuto2Click);
    connect(BtnInternet, &QToolButton::clicked, this, &TForm1::BtnInternetClick);
    connect(BtnViewList, &QToolButton::clicked, this, &TForm1::BtnViewListClick);
    connect(BtnHelp, &QToolButton::clicked, this, &TForm1::BtnHelpClick);
}
