// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

class IDialogs;

// An exception that leaves an event handler is shown in an error box and the program goes on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    void setDialogs(IDialogs* dialogs) { dialogs_ = dialogs; }

private:
    IDialogs* dialogs_ = nullptr;
};
