// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TAboutBox.h"

#include "app/BuildSettings.h"
#include "app/Caption.h"
#include "app/Controls.h"
#include "app/Dialogs.h"
#include "app/Fonts.h"
#include "board/ProgramIcon.h"
#include "online/UploadUrl.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace {

const QColor kGreen(0, 128, 0);
const QColor kBlue(0, 0, 255);

// Placed at its designed corner and sized to its text.
QLabel* addLabel(QWidget* parent, const char* name, QPoint at, const QString& text, QColor colour = Qt::black,
                 bool wordWrap = false) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(wordWrap);
    l->setMargin(0);
    l->setContentsMargins(0, 0, 0, 0);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    // On the button-face background a label would otherwise draw in the button-text colour.
    l->setForegroundRole(QPalette::WindowText);
    l->move(at);
    if (wordWrap) {
        // At its designed 96 pixels the credit would wrap onto the URL row below; it takes the
        // width of its text instead and wraps only beyond the panel's room.
        const int width = std::min(l->fontMetrics().horizontalAdvance(text) + 1, 265 - at.x());
        l->resize(width, l->heightForWidth(width));
    } else {
        l->adjustSize();
    }
    return l;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("关于..."));
    // Dialog border: fixed size, no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(298, 206);
    setModal(true);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // Half-width Latin letters keep the designed label widths (6 pixels a letter, 12 a character).
    setFont(songTiFont(12));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    setPalette(pal);

    const QColor face = palette().color(QPalette::Button);
    Panel1 = new TPanel(this, face, TPanel::Bevel::Lowered, TPanel::Bevel::None);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 281, 161);

    ProgramIcon = new TImage(Panel1, {31, 31}, makeProgramIcon());
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->move(24, 16);

    ProductName = addLabel(Panel1, "ProductName", {72, 16}, QStringLiteral("软件名称： Sorvika"));
    Version = addLabel(Panel1, "Version", {72, 48}, QStringLiteral("版 本 号：  V 1.0.0000"));
    DateLabel =
        addLabel(Panel1, "DateLabel", {8, 80}, QStringLiteral("日期：  2011/12/05") + QString(14, u' '));
    Comments = addLabel(Panel1, "Comments", {8, 104},
                        QStringLiteral("编程：") + QString(6, u' ') + QStringLiteral("Sorvika 开发组"),
                        Qt::black, true);
    Label10 = addLabel(Panel1, "Label10", {8, 134}, QStringLiteral("URL："), kGreen);
    Label11 = addLabel(Panel1, "Label11", {47, 134}, siteAddress(), kBlue);
    QFont link = Label11->font();
    link.setUnderline(true);
    Label11->setFont(link);
    Label11->adjustSize();
    Label11->setCursor(Qt::PointingHandCursor);
    Label11->installEventFilter(this);
    Label8 = addLabel(Panel1, "Label8", {181, 134}, chatGroupLabel(), kGreen);
    Label7 = addLabel(Panel1, "Label7", {216, 134}, chatGroup(), kBlue);

    OKButton = new QPushButton(QStringLiteral("确定"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(128, 178, 81, 23);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    setFocusProxy(OKButton);
}

QString TAboutBox::siteAddress() {
    return QString::fromUtf8(settings::kGameServer);
}

QString TAboutBox::chatGroup() {
    return QString::fromUtf8(settings::kChatGroup);
}

void TAboutBox::Label11Click() {
    // The desktop's answer is not looked at: without a browser nothing happens, and the box stays.
    QDesktopServices::openUrl(QUrl(online::siteUrl(siteAddress())));
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    // A click is a left press and release over the label.
    if (watched == Label11 && event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && Label11->rect().contains(e->position().toPoint()))
            Label11Click();
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::showEvent(QShowEvent* event) {
    // Centred on the screen before the window is mapped, at the same place every time.
    centreOnScreen(this);
    OKButton->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}
