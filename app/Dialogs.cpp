// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

namespace {

// A message box that centres itself on the screen once it knows its size, before it is mapped,
// instead of over its parent.
class ScreenCentredBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        // Centring comes after the base handler, so it uses the size the box has at that point.
        QMessageBox::showEvent(event);
        centreOnScreen(this);
    }
};

} // namespace

void centreOnScreen(QWidget* window) {
    QWidget* parent = window->parentWidget();
    // The parent's screen is used when there is one, so a box follows the window it belongs to;
    // with no screen at all the window stays where it is.
    QScreen* screen = parent ? parent->screen() : window->screen();
    if (!screen) return;
    // alignedRect centres a rectangle of the window's size in the screen's available area;
    // setGeometry places the area inside the frame, which is why the frame is not counted.
    window->setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen->availableGeometry()));
}

QString abandonQuestionText() {
    // QChar(10) is a line feed and each QChar(13) a carriage return, between the question and the
    // bracketed note.
    return QStringLiteral("是否要中止当前的计算 ?") + QChar(10) + QChar(13) + QChar(13) +
           QStringLiteral("[您需要连续解答三道题才能升级]");
}

void QtDialogs::information(QWidget* parent, const QString& text, BoxPlacement placement) {
    const QString caption = QApplication::applicationName();
    if (placement == BoxPlacement::ScreenCentre) {
        // The box lives on the stack; exec runs it modally and returns once it is closed.
        ScreenCentredBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
        box.exec();
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

bool QtDialogs::confirmAbandon(QWidget* parent) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("中止"), abandonQuestionText(),
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    // OK is the default button, so Enter gives true; Cancel or closing the box gives false.
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

void QtDialogs::error(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

int QtDialogs::showModal(QDialog* dialog) {
    // The dialog's own exec result is passed back: Accepted, Rejected or a code given to done().
    return dialog->exec();
}
