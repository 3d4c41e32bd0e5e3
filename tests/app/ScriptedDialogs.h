// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Dialogs.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>

// Answers every box at once and records what was shown, in order: "info:<text>" for a notice over
// the window, "info@screen:<text>" for one centred on the screen, "abandon:<OK|Cancel>",
// "error:<text>", "modal:<objectName>".
class ScriptedDialogs final : public IDialogs {
public:
    QStringList shown;
    std::deque<bool> abandonAnswers;     // empty: OK
    std::function<void()> onInformation; // runs while the notice is "open"

    void information(QWidget*, const QString& text, BoxPlacement placement) override {
        shown << (placement == BoxPlacement::ScreenCentre ? QStringLiteral("info@screen:")
                                                          : QStringLiteral("info:")) +
                     text;
        if (onInformation) onInformation();
    }
    bool confirmAbandon(QWidget*) override {
        bool ok = true;
        if (!abandonAnswers.empty()) {
            ok = abandonAnswers.front();
            abandonAnswers.pop_front();
        }
        shown << (ok ? QStringLiteral("abandon:OK") : QStringLiteral("abandon:Cancel"));
        return ok;
    }
    void error(QWidget*, const QString& text) override { shown << QStringLiteral("error:") + text; }
    int showModal(QDialog* dialog) override {
        shown << QStringLiteral("modal:") + dialog->objectName();
        return QDialog::Accepted;
    }
    QStringList take() { return std::exchange(shown, {}); }
};
