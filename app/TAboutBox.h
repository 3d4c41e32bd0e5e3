// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TImage;
class TPanel;

// The About box: one instance, created hidden at start and shown modally on demand. It holds
// nothing that changes, so every showing looks the same.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // The maker's web site without scheme (the game server's host) and the chat-group number.
    static QString siteAddress();
    static QString chatGroup();

    TPanel* Panel1 = nullptr;
    TImage* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* DateLabel = nullptr;
    QLabel* Comments = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label7 = nullptr;
    QPushButton* OKButton = nullptr;

public slots:
    // Opens the maker's web site in the desktop's default browser; the box stays open.
    void Label11Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
