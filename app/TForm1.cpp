// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"

#include "app/BuildSettings.h"
#include "app/Dialogs.h"
#include "app/ProfileNotice.h"
#include "app/TAboutBox.h"
#include "game/Levels.h"
#include "game/Nickname.h"
#include "game/ProfileCodec.h"
#include "game/ProfileFile.h"
#include "game/Random.h"
#include "online/CheckValues.h"
#include "online/HelpPage.h"
#include "online/Protocol.h"
#include "online/UploadUrl.h"
#include "webview/TWebBrowser.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFocusEvent>

namespace {

QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The record's store, unless the options name one: the file "data".
std::unique_ptr<game::ProfileStore> ownStore(const TForm1::Options& o) {
    if (o.profileStore) return nullptr;
    return std::make_unique<game::ProfileFile>(o.profilePath, o.profileFallbackDir);
}

} // namespace

TForm1::TForm1(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), ownStore_(ownStore(options_)),
      play_(options_.profileStore ? *options_.profileStore : *ownStore_,
            {online::signBestTime, [this](const game::ProfileReport& report, const QString& error) {
                 ShowSaveFailure(report, error);
             }}) {
    if (options_.dialogs) {
        dialogs_ = options_.dialogs;
    } else {
        ownDialogs_ = std::make_unique<QtDialogs>();
        dialogs_ = ownDialogs_.get();
    }
    buildControls();
    FormCreate();
}

TForm1::~TForm1() = default;

QString TForm1::gameServerHost() const {
    return QString::fromUtf8(settings::kGameServer);
}

void TForm1::FormCreate() {
    LoadProfile();
    ShowLevel();

    // The grid was made and reset with the session. Digits are grey, black and red, candidates blue
    // (board::Palette); only the labels and the picker's digits take the desktop's text colour.
    // The picker picture is drawn once into Image2; the board paints with the pictures the hidden
    // controls hold, and shows the empty board.
    board::Palette colours;
    colours.windowText = palette().color(QPalette::WindowText);
    Image2->setPicture(board::makePickerPicture(colours));
    Image1->setPictures(Image3->picture(), Image2->picture(), Image4->picture(), colours);

    WriteHelpPage();
    edMyname->setFocus();
}

void TForm1::LoadProfile() {
    game::Player& player = play_.player();
    if (const auto notice = profileStartNotice(player.load(online::firstStartProfile())))
        showProfileNotice(*notice);
    edMyname->setText(game::profileNameText(FProfile));
    player.drawIdIfNeeded();
    ednetOrder->setText(game::rankBoxText(FProfile));
    ShowMinTime();
}

void TForm1::showProfileNotice(const ProfileNotice& notice) {
    if (notice.error)
        dialogs_->error(this, notice.text);
    else
        information(notice.text);
}

void TForm1::ShowMinTime() {
    edMinTime->setText(game::bestTimeBoxText(FProfile));
}

void TForm1::ShowSaveFailure(const game::ProfileReport& report, const QString& error) {
    // Once per cause a run (game::Player tells each once), and once only when the file turned into
    // one that must not be written: no save writes it after that.
    showProfileNotice(report.trouble != game::ProfileTrouble::None ? profileSaveNotice(report)
                                                                   : profileWriteNotice(error));
}

void TForm1::ShowLevel() {
    if (FProfile.Level < game::kMinLevel || FProfile.Level > game::kMaxLevel) return;
    StatusBar1->setPanelText(2, fromUtf8(game::levelName(FProfile.Level)));
    edLevel->setText(fromUtf8(game::levelTitle(FProfile.Level)));
}

void TForm1::edMynameExit() {
    const QString refused = game::nicknameMessage(play_.player().setNickname(edMyname->text()));
    if (!refused.isEmpty()) information(refused);
}

void TForm1::information(const QString& text) {
    dialogs_->information(this, text, BoxPlacement::OverWindow);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edMyname && event->type() == QEvent::FocusOut) {
        // Only a move of the focus to another control of this window counts as leaving the box;
        // a message box or another window taking the focus does not.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) edMynameExit();
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

bool TForm1::FormClose() {
    if (!play_.running()) return true;
    if (!dialogs_->confirmAbandon(this)) return false;
    play_.abandon();
    return true;
}

void TForm1::WriteHelpPage() {
    WB->WriteDocument(online::helpPageDocument());
}

void TForm1::BtnInternetClick() {
    const online::UploadRefusal refusal = online::checkUpload(FProfile);
    switch (refusal) {
    case online::UploadRefusal::FirstCheck:
        StatusBar1->setPanelText(4, QStringLiteral("-上传数据失败"));
        return;
    case online::UploadRefusal::SecondCheck:
        StatusBar1->setPanelText(4, QStringLiteral("--上传数据失败"));
        return;
    case online::UploadRefusal::None:
        break;
    case online::UploadRefusal::NameTooShort:
    case online::UploadRefusal::Nickname: // what the game server would refuse: the player learns why
    case online::UploadRefusal::PlayerId:
    case online::UploadRefusal::BestTime:
        information(online::uploadRefusalMessage(refusal, FProfile));
        return;
    }
    const int abc3 = game::drawUniform(online::protocol::kAbc3.min, online::protocol::kAbc3.max);
    WB->Navigate(online::uploadUrl(gameServerHost(), FProfile, abc3));
}

void TForm1::BtnViewListClick() {
    WB->Navigate(online::leaderboardUrl(gameServerHost()));
}

void TForm1::BtnHelpClick() {
    if (AboutBox) dialogs_->showModal(AboutBox);
}
