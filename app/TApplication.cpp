// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TApplication.h"

#include "app/Dialogs.h"

#include <QStringDecoder>

#include <exception>

namespace {

// The program's own messages are UTF-8, like its sources. One that is not, say from the C runtime on
// Windows in the ANSI code page, is read in the system's 8-bit encoding; on Linux that is UTF-8 too.
QString exceptionText(const char* what) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(what);
    return utf8.hasError() ? QString::fromLocal8Bit(what) : text;
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (dialogs_) dialogs_->error(activeWindow(), exceptionText(e.what()));
    } catch (...) {
        if (dialogs_) dialogs_->error(activeWindow(), QStringLiteral("未知错误"));
    }
    return false;
}
