#include "app/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

QString abandonQuestionText() {
    return QStringLiteral("是否要中止当前的计算 ?") + QChar(10) + QChar(13) + QChar(13) +
           QStringLiteral("[您需要连续解答三道题才能升级]");
}

void QtDialogs::information(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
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
