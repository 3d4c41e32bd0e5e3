#include "app/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>

namespace {

// A message box that centres itself on the screen once it knows its size, before it is mapped,
// instead of over its parent.
class ScreenCentredBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        QScreen* s = parentWidget() ? parentWidget()->screen() : screen();
        if (!s) return;
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
};

} // namespace

QString abandonQuestionText() {
    return QStringLiteral("是否要中止当前的计算 ?") + QChar(10) + QChar(13) + QChar(13) +
           QStringLiteral("[您需要连续解答三道题才能升级]");
}

void QtDialogs::information(QWidget* parent, const QString& text, BoxPlacement placement) {
    const QString caption = QApplication::applicationName();
    if (placement == BoxPlacement::ScreenCentre) {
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
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

void QtDialogs::error(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

int QtDialogs::showModal(QDialog* dialog) {
    return dialog->exec();
}
