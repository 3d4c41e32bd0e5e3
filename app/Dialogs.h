// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QDialog;
class QWidget;

// Puts a top-level window in the middle of the screen its parent is on (its own when it has none).
// The area inside the frame is centred, not the frame: the frame's size is known only once the
// desktop has framed the window, after its first showing, so a window centred by its frame would
// stand elsewhere on its second showing than on its first. Call it from showEvent.
void centreOnScreen(QWidget* window);

// Where a notice stands when it opens.
enum class BoxPlacement {
    OverWindow,   // centred over its parent window, as a toolkit box opens by default
    ScreenCentre, // centred on the screen of its parent, wherever the window is
};

// Every modal box the window shows goes through here, so that a test can answer them and read
// what was shown. The real boxes run modally; timers keep ticking under them.
class IDialogs {
public:
    virtual ~IDialogs() = default;
    // A plain notice: the text, one OK button, no icon, the application's title as caption.
    virtual void information(QWidget* parent, const QString& text, BoxPlacement placement) = 0;
    // The abandon question (caption "中止", OK and Cancel); true only for OK.
    virtual bool confirmAbandon(QWidget* parent) = 0;
    virtual void error(QWidget* parent, const QString& text) = 0;
    virtual int showModal(QDialog* dialog) = 0;
};

class QtDialogs final : public IDialogs {
public:
    void information(QWidget* parent, const QString& text, BoxPlacement placement) override;
    bool confirmAbandon(QWidget* parent) override;
    void error(QWidget* parent, const QString& text) override;
    int showModal(QDialog* dialog) override;
};

// The abandon question's text, with its line feed and two carriage returns.
QString abandonQuestionText();
