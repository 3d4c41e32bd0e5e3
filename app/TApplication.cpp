#include "app/TApplication.h"

#include "app/Dialogs.h"

#include <exception>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (FDialogs) FDialogs->error(activeWindow(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        if (FDialogs) FDialogs->error(activeWindow(), QStringLiteral("未知错误"));
    }
    return false;
}
