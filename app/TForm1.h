// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Controls.h"
#include "board/BoardView.h"
#include "game/Play.h"
#include "game/TProfile.h"
#include "model/TSD.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <map>
#include <memory>

class IDialogs;
struct ProfileNotice;
class QDialog;
namespace webview {
class TWebBrowser;
} // namespace webview
namespace game {
class ProfileStore;
struct ProfileReport;
} // namespace game

// The main window: wiring. Its handlers turn an event into a command of the play session
// (game::Play) or of online/, and show what came back: boxes through IDialogs, texts, and a
// repaint of the board from the session's state. The rules themselves live in those folders.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString profilePath;         // the file "data"
        IDialogs* dialogs = nullptr; // nullptr: real modal boxes
        QString profileFallbackDir;  // empty: the user's data folder
        // Where the record lasts; nullptr: the file at profilePath (game::ProfileFile).
        game::ProfileStore* profileStore = nullptr;
    };
    explicit TForm1(Options options, QWidget* parent = nullptr);
    ~TForm1() override;

    void setAboutBox(QDialog* box) { AboutBox = box; }

    // Controls, in their declared order.
    board::BoardView* Image1 = nullptr;
    TImage* Image2 = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    const QTimer* Timer1 = nullptr; // the play session's clock: a game runs while it is active
    std::map<int, QPixmap> ImageList1;
    TPanel* Panel1 = nullptr;
    QLabel* lblTime = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    TPanel* Panel2 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edMyname = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edLevel = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* ednetOrder = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    webview::TWebBrowser* WB = nullptr;
    TImage* Image3 = nullptr;
    QLineEdit* edMinTime = nullptr;
    QLabel* Label4 = nullptr;
    const QTimer* Timer2 = nullptr; // the play session's hint delay
    TPanel* RzToolbar1 = nullptr;
    QToolButton* btnStart = nullptr;
    QWidget* RzSpacer3 = nullptr;
    QToolButton* BtnAuto2 = nullptr;
    TImage* Image4 = nullptr;
    QToolButton* Btn = nullptr;
    QWidget* RzSpacer1 = nullptr;
    QToolButton* BtnInternet = nullptr;
    QToolButton* BtnViewList = nullptr;
    QWidget* RzSpacer2 = nullptr;
    QWidget* RzSpacer4 = nullptr;
    QToolButton* BtnHelp = nullptr;

    // Read-only views for tests and tools.
    const game::Play& play() const { return play_; }
    const TSD& grid() const { return play_.grid(); }
    const TProfile& profile() const { return FProfile; }
    bool pickerOpen() const { return play_.picker().open; }
    QPoint pickerCorner() const { return Image1->pickerCorner(); }
    int32_t elapsed() const { return play_.elapsed(); }
    QString gameServerHost() const;

public slots:
    void FormCreate();
    // A press on the board, as the board located it.
    void Image1MouseDown(const game::BoardPress& press);
    void Timer1Timer();
    void Timer2Timer();
    void btnStartClick();
    void BtnAuto2Click();
    void BtnInternetClick();
    void BtnViewListClick();
    void BtnHelpClick();
    void edMynameExit();
    void CheckBox1Click();
    void LoadPuzzle(const QString& s);
    void RefreshBoard();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildSidePanel();
    void buildToolbar();
    QToolButton* addToolButton(const char* name, int width, const QString& hint, int image,
                               int disabledImage);
    QWidget* addSpacer(const char* name);

    // Closing: the answer is whether the window may close.
    bool FormClose();
    void LoadProfile();
    // A save of the record wrote nothing: the player is told, and the game goes on.
    void ShowSaveFailure(const game::ProfileReport& report, const QString& error);
    void showProfileNotice(const ProfileNotice& notice);
    void ShowLevel();
    void ShowMinTime();
    void ShowClock();
    // Painting is the board's (board::BoardView, board::BoardPainter: DrawBoard, DrawDigit,
    // DrawCandidates, DrawStreakMarks, ...); the window hands it the pictures once.
    void SolveTest();
    void ApplyHint(const THint& hint);
    void WriteHelpPage();
    void information(const QString& text);

    Options options_;
    std::unique_ptr<IDialogs> ownDialogs_;
    IDialogs* dialogs_ = nullptr;
    std::unique_ptr<game::ProfileStore> ownStore_; // unless Options named another store
    QDialog* AboutBox = nullptr; // the one TAboutBox, made by the program entry

    // The game in progress (grid, clock, picker, hint delay) and, in its game::Player, the
    // player's record, which the window reads to show and never changes.
    game::Play play_;
    const TProfile& FProfile = play_.profile();
};
