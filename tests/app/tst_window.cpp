// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as built: every control at its place, the start-up state, the profile boxes.
#include "../game/RecordingStore.h"
#include "../profile/FullDisk.h"
#include "ScriptedDialogs.h"
#include "app/BuildSettings.h"
#include "app/Caption.h"
#include "app/TAboutBox.h"
#include "app/TForm1.h"
#include "game/ProfileCodec.h"
#include "game/ProfileFile.h"
#include "online/CheckValues.h"
#include "webview/TWebBrowser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRawFont>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif

namespace {

struct Window {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<game::ProfileFile> file;
    std::unique_ptr<RecordingStore> store; // the file, with a log of the records it wrote
    std::unique_ptr<TForm1> form;

    explicit Window(const QByteArray& dataFile = {})
        : Window([&](const QString& data) {
              if (dataFile.isNull()) return;
              QFile f(data);
              f.open(QIODevice::WriteOnly);
              f.write(dataFile);
          }) {}
    // prepare puts whatever the test needs at the profile's path before the window starts.
    explicit Window(const std::function<void(const QString&)>& prepare) {
        prepare(path());
        file = std::make_unique<game::ProfileFile>(path(), dir.filePath(QStringLiteral("fallback")));
        store = std::make_unique<RecordingStore>(*file);
        TForm1::Options o;
        o.profilePath = path();
        o.profileStore = store.get();
        o.dialogs = &dialogs;
        form = std::make_unique<TForm1>(o);
    }
    QString path() const { return dir.filePath(QStringLiteral("data")); }
    QByteArray fileBytes() const {
        QFile f(path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

QByteArray bytesOf(const TProfile& p) {
    const auto b = game::encodeProfile(p);
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// A player well under way: level 4, best time 95 s, id 4321, the name 张三abc.
TProfile levelFourPlayer() {
    TProfile p = online::firstStartProfile();
    p.UID = 4321;
    p.Level = 4;
    p.MinTime = 95;
    p.Abc1 = online::checkValue1(4, 95);
    p.Abc2 = online::checkValue2(95);
    game::setProfileName(p, QByteArrayLiteral("\xd5\xc5\xc8\xfd"
                                              "abc"));
    return p;
}

QStringList folderEntries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Changes that save the profile: a valid nickname, and abandoning a game.
void changeAndSave(TForm1& f, ScriptedDialogs& dialogs) {
    f.edMyname->setText(QStringLiteral("abcdef"));
    f.edMynameExit();
    f.btnStartClick();
    f.btnStartClick(); // abandoning saves the streak
    QCOMPARE(dialogs.take(), QStringList{QStringLiteral("abandon:OK")});
    QCOMPARE(game::profileNameText(f.profile()), QStringLiteral("abcdef"));
}

// A solved grid, and the puzzle it makes with its first cell (a 5) left open.
constexpr char kSolution[] =
    "534678912672195348198342567859761423426853791713924856961537284287419635345286179";

// Plays the one-hole puzzle to its solve after `seconds` ticks of the clock.
void solveOneHole(TForm1& f, int seconds) {
    QString line = QString::fromLatin1(kSolution);
    line[0] = u'0';
    f.LoadPuzzle(line);
    for (int i = 0; i < seconds; ++i)
        f.Timer1Timer();
    game::BoardPress press;
    press.button = game::BoardPress::Button::Left;
    press.onBoard = true;
    f.Image1MouseDown(press); // opens the picker over (0, 0)
    press.pickerDigit = 5;
    f.Image1MouseDown(press);
}

// The box of a save that wrote nothing; error is the store's "<file>: <reason>".
QString writeFailedBox(const QString& error) {
    return QStringLiteral("error:无法保存玩家数据：\n%1\n\n"
                          "数据文件里仍是上一次保存的记录。本次的进度留在游戏中，之后每次保存都会再试。")
        .arg(error);
}

// A solve and a new nickname on a disk where every save fails: one box about it, before the
// congratulation, and none for the saves after it.
void playOnAFailingDisk(TForm1& f, ScriptedDialogs& dialogs, const QString& error) {
    QVERIFY(dialogs.take().isEmpty()); // nothing was saved at start
    solveOneHole(f, 3);                // the streak's save and the new best time's
    QVERIFY(!f.Timer1->isActive());
    QCOMPARE(dialogs.take(), (QStringList{writeFailedBox(error), QStringLiteral("info:恭喜你!解题成功!!!")}));
    QCOMPARE(f.edMinTime->text(), QStringLiteral("3秒")); // the game goes on with the record in memory
    f.edMyname->setText(QStringLiteral("abcdef"));
    f.edMynameExit();
    QVERIFY(dialogs.take().isEmpty());
    QCOMPARE(game::profileNameText(f.profile()), QStringLiteral("abcdef"));
}

const auto kReadOnly =
    QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;

} // namespace

class TstWindow : public QObject {
    Q_OBJECT
private slots:
    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");
        auto row = [](const char* name, QRect r, bool visible = true, bool enabled = true) {
            QTest::newRow(name) << QString::fromLatin1(name) << r << visible << enabled;
        };
        row("Image1", {0, 0, 537, 557});
        row("Image2", {328, 240, 120, 120}, false);
        row("Image4", {368, 504, 14, 14}, false);
        row("StatusBar1", {0, 557, 752, 18});
        row("Panel1", {536, 0, 216, 557});
        row("Panel2", {2, 2, 212, 119});
        row("RzToolbar1", {2, 121, 212, 29});
        row("lblTime", {33, 149, 152, 35});
        row("WB", {3, 184, 209, 369});
        row("Image3", {88, 216, 537, 557}, false);
        row("Memo1", {152, 216, 169, 361}, false);
        row("Label1", {8, 16, 30, 12});
        row("edMyname", {40, 16, 105, 20});
        row("Label2", {8, 40, 30, 12});
        row("edLevel", {40, 40, 105, 20});
        row("Label4", {8, 64, 30, 12});
        row("edMinTime", {40, 64, 105, 20});
        row("CheckBox1", {8, 94, 97, 17});
        // Below the bottom of its 119-pixel panel: placed, but not seen.
        row("Label3", {8, 120, 30, 12});
        row("ednetOrder", {40, 120, 105, 20});
        // The toolbar row; the hidden Btn takes no room.
        row("btnStart", {4, 2, 28, 25});
        row("RzSpacer3", {32, 2, 8, 25});
        row("BtnAuto2", {40, 2, 25, 25}, true, false);
        row("RzSpacer1", {65, 2, 8, 25});
        row("Btn", {0, 0, 0, 0}, false);
        row("BtnInternet", {73, 2, 25, 25});
        row("RzSpacer2", {98, 2, 8, 25});
        row("BtnViewList", {106, 2, 25, 25});
        row("RzSpacer4", {131, 2, 8, 25});
        row("BtnHelp", {139, 2, 25, 25});
    }

    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(bool, visible);
        QFETCH(bool, enabled);
        Window w;
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        auto* control = w.form->findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->isVisible(), visible);
        QCOMPARE(control->isEnabled(), enabled);
        if (visible)
            QCOMPARE(control->geometry(), geometry);
        else if (!geometry.isEmpty())
            QCOMPARE(control->geometry(), geometry);
        if (name == QLatin1String("Label3") || name == QLatin1String("ednetOrder"))
            QVERIFY(!w.form->Panel2->rect().contains(control->geometry()));
    }

    void windowAndStartState() {
        Window w;
        TForm1& f = *w.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.size(), QSize(752, 575));
        QCOMPARE(f.minimumSize(), f.maximumSize()); // cannot be resized
        // Whole on the screen (the test screen is smaller than the laid-out place needs).
        QVERIFY(f.screen()->availableGeometry().contains(f.frameGeometry()));
        const Qt::WindowFlags flags = f.windowFlags();
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QCOMPARE(f.windowTitle(), windowCaption(QString::fromUtf8(settings::kChatGroup)));

        QVERIFY(!f.Timer1->isActive());
        QVERIFY(!f.Timer2->isActive());
        QCOMPARE(f.Timer1->interval(), 1000);
        QCOMPARE(f.Timer2->interval(), 500);
        QVERIFY(!f.CheckBox1->isChecked());
        QCOMPARE(f.CheckBox1->text(), QStringLiteral("显示候选项"));
        QCOMPARE(f.lblTime->text(), QStringLiteral("00:00:00"));
        // The clock is written in teal on the panel's colour.
        const QImage clock = f.lblTime->grab().toImage();
        QCOMPARE(clock.pixelColor(1, 1), QColor(247, 246, 245));
        int teal = 0;
        for (int y = 0; y < clock.height(); ++y)
            for (int x = 0; x < clock.width(); ++x)
                teal += clock.pixelColor(x, y) == QColor(0, 128, 128);
        QVERIFY(teal > 100);
        QCOMPARE(f.StatusBar1->panelText(0), QStringLiteral("用时："));
        QCOMPARE(f.StatusBar1->panelText(1), QString());
        QCOMPARE(f.StatusBar1->panelText(2), QStringLiteral("初级"));
        QCOMPARE(f.StatusBar1->panelText(3), QStringLiteral(" "));
        QCOMPARE(f.StatusBar1->panelText(4), QString());
        QCOMPARE(f.edLevel->text(), QStringLiteral("新手上路"));
        QVERIFY(f.edLevel->isReadOnly() && f.edMinTime->isReadOnly() && f.ednetOrder->isReadOnly());
        QVERIFY(!f.edMyname->isReadOnly());
        QCOMPARE(f.grid().CountEmpty(), 81);
        QVERIFY(!f.pickerOpen());
        QVERIFY(w.dialogs.shown.isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.edMyname));
    }

    // The window writes in faces cut down to its own texts: every character it shows at the start,
    // the help page's included, must be in them, or a whole CJK face is loaded after all.
    void windowTextsAreInTheStandInFaces() {
        Window w;
        TForm1& f = *w.form;
        TAboutBox about(&f);
        if (QFontDatabase::families().contains(QStringLiteral("SimSun")))
            QSKIP("this desktop has 宋体 itself");
        QCOMPARE(QFontInfo(f.font()).family(), QStringLiteral("Sorvika Song"));
        QCOMPARE(QFontInfo(f.lblTime->font()).family(), QStringLiteral("Sorvika Hei"));
        QVERIFY(QFontInfo(f.lblTime->font()).bold());

        QString texts = f.WB->toPlainText();
        for (const QWidget* top : {static_cast<QWidget*>(&f), static_cast<QWidget*>(&about)}) {
            for (const QLabel* label : top->findChildren<QLabel*>()) texts += label->text();
            for (const QAbstractButton* button : top->findChildren<QAbstractButton*>())
                texts += button->text() + button->toolTip();
            for (const QLineEdit* edit : top->findChildren<QLineEdit*>()) texts += edit->text();
        }
        for (int i = 0; i < 5; ++i) texts += f.StatusBar1->panelText(i);
        QVERIFY(texts.contains(QStringLiteral("九宫格")));
        const QRawFont song = QRawFont::fromFont(f.font());
        const QRawFont hei = QRawFont::fromFont(f.lblTime->font());
        QString missing;
        for (const QChar c : std::as_const(texts)) {
            if (c.isSpace() || missing.contains(c)) continue;
            if (!song.supportsCharacter(c)) missing += c;
        }
        QCOMPARE(missing, QString());
        for (const QChar c : QStringLiteral("0123456789:")) QVERIFY(hei.supportsCharacter(c));
    }

    // The chat group goes into the caption only when the build names a real one.
    void caption_data() {
        QTest::addColumn<QString>("chatGroup");
        QTest::addColumn<QString>("caption");
        const QString plain = QStringLiteral("Sorvika");
        QTest::newRow("the default row of zeros") << QStringLiteral("000000000") << plain;
        QTest::newRow("empty") << QString() << plain;
        QTest::newRow("a single zero") << QStringLiteral("0") << plain;
        QTest::newRow("not a number") << QStringLiteral("12345abc") << plain;
        QTest::newRow("blanks") << QStringLiteral("  ") << plain;
        QTest::newRow("a real group")
            << QStringLiteral("123456789") << QStringLiteral("Sorvika  QQ群：123456789");
        QTest::newRow("a leading zero") << QStringLiteral("0123") << QStringLiteral("Sorvika  QQ群：0123");
    }
    void caption() {
        QFETCH(QString, chatGroup);
        QFETCH(QString, caption);
        QCOMPARE(windowCaption(chatGroup), caption);
    }

    void statusPanelsAndToolbarHints() {
        Window w;
        TForm1& f = *w.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const int widths[] = {50, 50, 45, 50};
        int x = 0;
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(f.StatusBar1->panel(i)->x(), x);
            x += widths[i];
        }
        QCOMPARE(f.StatusBar1->panel(4)->x(), x); // the last takes the rest
        QVERIFY(f.StatusBar1->panel(4)->width() >= 752 - x - 2);
        QCOMPARE(f.btnStart->toolTip(), QStringLiteral("开始"));
        QCOMPARE(f.BtnAuto2->toolTip(), QStringLiteral("提示"));
        QCOMPARE(f.BtnInternet->toolTip(), QStringLiteral("更新排名信息"));
        QCOMPARE(f.BtnViewList->toolTip(), QStringLiteral("排行榜"));
        QCOMPARE(f.BtnHelp->toolTip(), QStringLiteral("关于"));
        // The hint button starts disabled and then shows the grey key.
        const QImage disabled = f.BtnAuto2->icon().pixmap(16, 16, QIcon::Disabled).toImage();
        QCOMPARE(disabled.convertToFormat(QImage::Format_ARGB32),
                 f.ImageList1.at(17).toImage().convertToFormat(QImage::Format_ARGB32));
    }

    void firstStartDrawsAndSavesTheId() {
        Window w; // no file at all
        const QByteArray saved = w.fileBytes();
        QCOMPARE(saved.size(), 56);
        const int uid = w.form->profile().UID;
        QVERIFY(uid >= 0 && uid <= 9999);
        TProfile expected = online::firstStartProfile();
        expected.UID = uid;
        QCOMPARE(w.store->saves, QList<TProfile>{expected});
        QCOMPARE(saved, bytesOf(expected));
        QCOMPARE(w.form->ednetOrder->text(), QStringLiteral("***"));
        QCOMPARE(w.form->edMinTime->text(), QStringLiteral("***"));
        QCOMPARE(w.form->edMyname->text(), QString());
    }

    void laterStartWritesNothing_data() {
        QTest::addColumn<int>("minTime");
        QTest::addColumn<int>("netOrder");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("bestBox");
        QTest::addColumn<QString>("rankBox");
        QTest::addColumn<QString>("title");
        QTest::newRow("fresh") << -1 << -1 << 1 << "***"
                               << "***"
                               << "新手上路";
        QTest::newRow("83s, rank 7, level 4") << 83 << 7 << 4 << "83秒"
                                              << "7"
                                              << "4Tamlo神算";
        QTest::newRow("0s is no time, level 5") << 0 << -1 << 5 << "***"
                                                << "***"
                                                << "5独孤求解";
    }

    void laterStartWritesNothing() {
        QFETCH(int, minTime);
        QFETCH(int, netOrder);
        QFETCH(int, level);
        QFETCH(QString, bestBox);
        QFETCH(QString, rankBox);
        QFETCH(QString, title);
        TProfile p = online::firstStartProfile();
        p.UID = 4321;
        p.MinTime = minTime;
        p.NetOrder = netOrder;
        p.Level = level;
        game::setProfileName(p, QByteArrayLiteral("\xd5\xc5\xc8\xfd"
                                                  "abc")); // 张三abc in GBK
        const QByteArray file = bytesOf(p);
        Window w(file);
        QVERIFY(w.store->saves.isEmpty());
        QCOMPARE(w.fileBytes(), file);
        QCOMPARE(w.form->edMinTime->text(), bestBox);
        QCOMPARE(w.form->ednetOrder->text(), rankBox);
        QCOMPARE(w.form->edLevel->text(), title);
        QCOMPARE(w.form->edMyname->text(), QStringLiteral("张三abc"));
    }

    void nicknameBoxStoresOnlyValidTrimmedNames() {
        Window w;
        TForm1& f = *w.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.edMyname->setFocus();
        f.edMyname->setText(QStringLiteral("abcd"));
        f.CheckBox1->setFocus(); // leaving the box
        QCOMPARE(w.dialogs.take(), QStringList{QStringLiteral("info:昵称长度在5到16之间!")});
        QCOMPARE(game::profileNameBytes(f.profile()), QByteArray());
        QCOMPARE(w.store->saves.size(), 1); // the first start's id only
        f.edMyname->setFocus();
        f.edMyname->setText(QStringLiteral("  玩家abc "));
        f.CheckBox1->setFocus();
        QVERIFY(w.dialogs.take().isEmpty());
        QCOMPARE(game::profileNameText(f.profile()), QStringLiteral("玩家abc"));
        QCOMPARE(f.edMyname->text(), QStringLiteral("  玩家abc ")); // the box keeps what was typed
        QCOMPARE(w.store->saves.size(), 2);
        QCOMPARE(w.store->saves.last(), f.profile());
        // Stored as GBK: the length byte, then two bytes for each Chinese character.
        QCOMPARE(w.fileBytes().mid(28, 8), QByteArray("\x07\xcd\xe6\xbc\xd2"
                                                      "abc"));
        // Tab leaves the box like a click elsewhere does.
        f.edMyname->setFocus();
        f.edMyname->setText(QStringLiteral("Sorvika1"));
        QTest::keyClick(f.edMyname, Qt::Key_Tab);
        QCOMPARE(game::profileNameText(f.profile()), QStringLiteral("Sorvika1"));
        // The toolbar takes no focus, so pressing a button does not count as leaving the box.
        f.edMyname->setFocus();
        f.edMyname->setText(QStringLiteral("xy"));
        QTest::mouseClick(f.BtnViewList, Qt::LeftButton);
        QVERIFY(w.dialogs.take().isEmpty());
        QCOMPARE(w.store->saves.size(), 3);
    }

    void saveFailureIsReportedAndPlayGoesOn() {
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        // A "folder" that is really a file: neither the data path nor its fallback can be written.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TForm1::Options o;
        o.profilePath = dir.filePath(QStringLiteral("blocker/data"));
        o.profileFallbackDir = dir.filePath(QStringLiteral("blocker/fallback"));
        o.dialogs = &dialogs;
        TForm1 f(o);
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(dialogs.shown.first().startsWith(QStringLiteral("error:")));
        QVERIFY(f.profile().UID >= 0); // kept in memory
        f.btnStartClick();
        QVERIFY(f.Timer1->isActive());
    }

    // A name the game server would refuse is refused in the box, with the reason, and not stored.
    void nicknameBoxSaysWhyTheServerWouldRefuse() {
        Window w;
        TForm1& f = *w.form;
        f.edMyname->setText(QStringLiteral("abc\tde")); // pasted: a tab inside
        f.edMynameExit();
        f.edMyname->setText(QStringLiteral("abc\x1b[2Jde"));
        f.edMynameExit();
        QCOMPARE(w.dialogs.take(),
                 QStringList(2, QStringLiteral("info:昵称不能包含制表符、换行等控制字符!")));
        QCOMPARE(game::profileNameBytes(f.profile()), QByteArray());
        QCOMPARE(w.store->saves.size(), 1); // the first start's id only
    }

    // Saves that fail with the same cause (here through the store) are told once a run.
    void failedSavesAreToldOncePerCause() {
        RecordingStore store(levelFourPlayer());
        const QString full = QStringLiteral("/home/player/data: No space left on device");
        store.failWith = full;
        ScriptedDialogs dialogs;
        TForm1::Options o;
        o.profileStore = &store;
        o.dialogs = &dialogs;
        TForm1 f(o);
        playOnAFailingDisk(f, dialogs, full);
        // Another cause is told as well.
        store.failWith = QStringLiteral("/home/player/data: Input/output error");
        f.btnStartClick();
        f.btnStartClick(); // abandoning saves the streak
        QCOMPARE(dialogs.take(), (QStringList{QStringLiteral("abandon:OK"), writeFailedBox(store.failWith)}));
        QVERIFY(store.saves.isEmpty());
    }

    // The same on a real full file system: the file keeps its 56 bytes, nothing else appears
    // beside it, and the one box names the file and the system's reason.
    void fullDiskDuringPlayCostsNothing() {
        const fulldisk::Run run = fulldisk::enter(QTest::currentTestFunction());
        if (run.role == fulldisk::Run::Skip) QSKIP(qPrintable(run.text));
        QVERIFY2(run.role != fulldisk::Run::Failed, qPrintable(run.text));
        if (run.role == fulldisk::Run::Passed) return;
        const QString data = run.text + QStringLiteral("/data");
        {
            QFile f(data);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytesOf(levelFourPlayer())), 56);
        }
        QVERIFY(fulldisk::fill(run.text));
        ScriptedDialogs dialogs;
        TForm1::Options o;
        o.profilePath = data;
        o.profileFallbackDir = run.text + QStringLiteral("/fallback");
        o.dialogs = &dialogs;
        TForm1 f(o);
        playOnAFailingDisk(f, dialogs,
                           QDir::toNativeSeparators(data) + QStringLiteral(": ") + qt_error_string(ENOSPC));
        QFile file(data);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytesOf(levelFourPlayer()));
        QCOMPARE(folderEntries(run.text), (QStringList{QStringLiteral("data"), QStringLiteral("filler")}));
    }

    // A data file that cannot be read, or something else in its place, is left alone: the box
    // names it and says what it is, and the run plays from first-start values that are never saved.
    void profileLeftAloneAtStart_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("box"); // {data} and {target} stand for the paths
        const QString notAFile =
            QStringLiteral("error:玩家数据文件的位置上是一个%1，不是普通文件：\n{data}\n\n"
                           "游戏没有打开它，也不会改动它。"
                           "本次从新玩家的初始数据开始，本次的进度不会保存。");
        QTest::newRow("a folder named data") << "folder" << notAFile.arg(QStringLiteral("文件夹"));
#ifdef Q_OS_UNIX
        QTest::newRow("a FIFO") << "fifo" << notAFile.arg(QStringLiteral("命名管道（FIFO）"));
        // QFile::link makes a shortcut file on Windows, not a link.
        QTest::newRow("a link to a missing file")
            << "dangling"
            << QStringLiteral("error:玩家数据文件是一个链接，它指向的文件不存在：\n{data}\n→ {target}\n\n"
                              "游戏不会在那里新建文件。本次从新玩家的初始数据开始，本次的进度不会保存。");
#endif
#ifdef Q_OS_LINUX
        // A link to this process's memory: opened fine, but reading its first page is an I/O error.
        QTest::newRow("a disk error") << "io-error"
                                      << QStringLiteral("error:无法读取玩家数据文件：\n{data}: %1\n\n"
                                                        "本次从新玩家的初始数据开始；为了不覆盖这个文件，"
                                                        "本次的进度不会保存。")
                                             .arg(qt_error_string(EIO));
#endif
    }

    void profileLeftAloneAtStart() {
        QFETCH(QString, how);
        QFETCH(QString, box);
        QString target;
        Window w([&](const QString& data) {
            target = QFileInfo(data).absolutePath() + QStringLiteral("/elsewhere/data");
            if (how == QLatin1String("folder")) QVERIFY(QDir().mkdir(data));
            if (how == QLatin1String("dangling")) QVERIFY(QFile::link(target, data));
            if (how == QLatin1String("io-error"))
                QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), data));
#ifdef Q_OS_UNIX
            if (how == QLatin1String("fifo"))
                QCOMPARE(::mkfifo(QFile::encodeName(data).constData(), 0600), 0);
#endif
        });
        TForm1& f = *w.form;
        box.replace(QLatin1String("{data}"), QDir::toNativeSeparators(w.path()))
            .replace(QLatin1String("{target}"), QDir::toNativeSeparators(target));
        QCOMPARE(w.dialogs.take(), QStringList{box});
        TProfile expected = online::firstStartProfile();
        expected.UID = f.profile().UID;
        QCOMPARE(f.profile(), expected);
        QVERIFY(expected.UID >= 0 && expected.UID <= 9999);
        QCOMPARE(f.edLevel->text(), QStringLiteral("新手上路"));

        // Later changes stay in memory: no write, and no further box about it.
        const QStringList before = folderEntries(w.dir.path());
        changeAndSave(f, w.dialogs);
        QVERIFY(w.store->saves.isEmpty());
        QCOMPARE(folderEntries(w.dir.path()), before);
        QCOMPARE(before, QStringList{QStringLiteral("data")});
        QVERIFY(!QFileInfo::exists(target));
        if (how == QLatin1String("folder")) QVERIFY(QDir(w.path()).isEmpty());
    }

    // The issue a player meets most: a record cut short (here only its padding missing). It is kept
    // aside, the box says where, and the run starts a fresh record that is saved as usual.
    void incompleteProfileIsKeptAside() {
        const QByteArray cut = bytesOf(levelFourPlayer()).left(53);
        Window w(cut);
        TForm1& f = *w.form;
        const QStringList kept =
            QDir(w.dir.path()).entryList({QStringLiteral("data.incomplete-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        const QString keptPath = w.dir.filePath(kept.first());
        QCOMPARE(
            w.dialogs.take(),
            QStringList{QStringLiteral("info:玩家数据文件不完整（只有 53 字节，完整的记录是 56 字节），"
                                       "读不出其中的成绩：\n%1\n\n这个文件已原样另存为：\n%2\n\n"
                                       "本次以新玩家的初始数据开始。")
                            .arg(QDir::toNativeSeparators(w.path()), QDir::toNativeSeparators(keptPath))});
        QFile copy(keptPath);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), cut);
        TProfile expected = online::firstStartProfile();
        expected.UID = f.profile().UID;
        QCOMPARE(f.profile(), expected);
        QCOMPARE(w.fileBytes(), bytesOf(expected)); // the fresh record with its new id
        QCOMPARE(w.store->saves, QList<TProfile>{expected});
        QCOMPARE(f.edMinTime->text(), QStringLiteral("***"));
        changeAndSave(f, w.dialogs);
        QCOMPARE(w.store->saves.size(), 3);
        QCOMPARE(w.fileBytes().mid(28, 7), QByteArray("\x06"
                                                      "abcdef")); // saved as usual from then on

        // The next start finds the whole record: no box, nothing more kept.
        TForm1::Options o;
        o.profilePath = w.path();
        o.profileFallbackDir = w.dir.filePath(QStringLiteral("fallback"));
        o.dialogs = &w.dialogs;
        TForm1 next(o);
        QVERIFY(w.dialogs.take().isEmpty());
        QCOMPARE(next.profile().UID, expected.UID);
        QCOMPARE(QDir(w.dir.path()).entryList({QStringLiteral("data.incomplete-*")}, QDir::Files), kept);
    }

    // Made read-only by its player: the record is played, the box says nothing will be saved, and
    // nothing is, whoever runs the game (an administrator passes access() on such a file).
    void readOnlyProfileIsPlayedButNotSaved() {
        const QByteArray record = bytesOf(levelFourPlayer());
        Window w([&](const QString& data) {
            QFile f(data);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(record);
            f.close();
            QVERIFY(QFile::setPermissions(data, kReadOnly));
        });
        TForm1& f = *w.form;
        QCOMPARE(w.dialogs.take(),
                 QStringList{QStringLiteral("info:玩家数据文件是只读的：\n%1\n\n"
                                            "本次使用其中的记录，但不会写入这个文件，本次的进度不会保存。"
                                            "如需保存，请取消它的只读属性。")
                                 .arg(QDir::toNativeSeparators(w.path()))});
        QCOMPARE(f.profile(), levelFourPlayer());
        QCOMPARE(f.edMinTime->text(), QStringLiteral("95秒"));
        QCOMPARE(f.edLevel->text(), QStringLiteral("4Tamlo神算"));
        QCOMPARE(f.edMyname->text(), QStringLiteral("张三abc"));

        changeAndSave(f, w.dialogs);
        QVERIFY(w.store->saves.isEmpty());
        // The bits as set; the "user" ones say what this user may do, which differs for an administrator.
        const auto userBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        QCOMPARE(QFile::permissions(w.path()) & ~userBits, kReadOnly & ~userBits);
        QCOMPARE(w.fileBytes(), record);
        QCOMPARE(folderEntries(w.dir.path()), QStringList{QStringLiteral("data")});
        QFile::setPermissions(w.path(), kReadOnly | QFileDevice::WriteOwner);
    }

    // Made read-only while the game runs: the save that finds it writes nothing and says so once.
    void profileMadeReadOnlyDuringTheRunIsToldOnce() {
        Window w(bytesOf(levelFourPlayer()));
        TForm1& f = *w.form;
        QVERIFY(w.dialogs.take().isEmpty());
        QVERIFY(QFile::setPermissions(w.path(), kReadOnly));
        f.edMyname->setText(QStringLiteral("abcdef"));
        f.edMynameExit();
        QCOMPARE(w.dialogs.take(),
                 QStringList{QStringLiteral("error:玩家数据文件已不能写入：\n%1\n它已被设为只读。\n\n"
                                            "游戏不会改动它；之后的进度只留在本次游戏中，不会保存。")
                                 .arg(QDir::toNativeSeparators(w.path()))});
        changeAndSave(f, w.dialogs);
        QVERIFY(w.store->saves.isEmpty());
        QCOMPARE(w.fileBytes(), bytesOf(levelFourPlayer()));
        QFile::setPermissions(w.path(), kReadOnly | QFileDevice::WriteOwner);
    }

    // The real notice: over its window, or, for the hint, in the middle of the screen.
    void noticePlacement_data() {
        QTest::addColumn<bool>("screenCentre");
        QTest::newRow("over the window") << false;
        QTest::newRow("centred on the screen") << true;
    }
    void noticePlacement() {
        QFETCH(bool, screenCentre);
        QWidget window;
        window.setGeometry(20, 30, 300, 200); // well away from the screen's middle
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QRect seen;
        QTimer::singleShot(0, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    seen = box->geometry();
                    box->accept();
                }
        });
        QtDialogs().information(&window, QStringLiteral("在(A,1)的九宫区, 5可以确定!"),
                                screenCentre ? BoxPlacement::ScreenCentre : BoxPlacement::OverWindow);
        QVERIFY(!seen.isNull());
        if (!screenCentre) {
            // Where over the window is the toolkit's choice (a third of the way down on X11).
            QVERIFY(window.frameGeometry().contains(seen.center()));
            return;
        }
        const QPoint want = window.screen()->availableGeometry().center();
        QVERIFY2((seen.center() - want).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("box centre (%1,%2), wanted (%3,%4)")
                                .arg(seen.center().x())
                                .arg(seen.center().y())
                                .arg(want.x())
                                .arg(want.y())));
    }

    // The upload is tested against the stored profile in a fixed order; each refusal sends nothing
    // and leaves the help page in place.
    void uploadRefusalsAndRequests_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("breakFirst");
        QTest::addColumn<bool>("breakSecond");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("panel4");
        QTest::addColumn<bool>("sent");
        QTest::newRow("4-byte name, checks broken too")
            << QByteArray("abcd") << true << true << "info:昵称长度必须大于4!"
            << "" << false;
        QTest::newRow("two Chinese characters")
            << QByteArray("\xd5\xc5\xc8\xfd") << false << false << "info:昵称长度必须大于4!"
            << "" << false;
        QTest::newRow("first check") << QByteArray("abcde") << true << true << ""
                                     << "-上传数据失败" << false;
        QTest::newRow("second check") << QByteArray("abcde") << false << true << ""
                                      << "--上传数据失败" << false;
        QTest::newRow("passes") << QByteArray("abcde") << false << false << ""
                                << "" << true;
    }

    void uploadRefusalsAndRequests() {
        QFETCH(QByteArray, name);
        QFETCH(bool, breakFirst);
        QFETCH(bool, breakSecond);
        QFETCH(QString, box);
        QFETCH(QString, panel4);
        QFETCH(bool, sent);
        TProfile p = online::firstStartProfile();
        p.UID = 77;
        game::setProfileName(p, name);
        p.Abc1 += breakFirst;
        p.Abc2 += breakSecond;
        Window w(bytesOf(p));
        QSignalSpy navigations(w.form->WB, &webview::TWebBrowser::navigateRequested);
        w.form->BtnInternetClick();
        QCOMPARE(w.dialogs.take(), box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(w.form->StatusBar1->panelText(4), panel4);
        QCOMPARE(navigations.size(), sent ? 1 : 0);
        if (!sent) return;
        const QString url = navigations.first().first().toString();
        const QString prefix =
            QStringLiteral("http://%1/revdata.php?nam=abcde&UID=77&level=1&mintime=-1&abc1=%2&abc2=%3&abc3=")
                .arg(w.form->gameServerHost())
                .arg(p.Abc1)
                .arg(p.Abc2);
        QVERIFY2(url.startsWith(prefix), qPrintable(url));
        bool ok = false;
        const int abc3 = url.mid(prefix.size()).toInt(&ok);
        QVERIFY(ok && abc3 >= 0 && abc3 <= 9999);
    }

    // A stored record the game server would refuse (a file written by other means, an older game)
    // is not sent: a box says why, and the record stays as it is.
    void uploadSaysWhatTheServerWouldRefuse_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("uid");
        QTest::addColumn<int>("minTime");
        QTest::addColumn<QString>("box");
        QTest::newRow("a tab inside the name")
            << QByteArray("abc\tde") << 77 << -1 << "info:昵称不能包含制表符、换行等控制字符!";
        QTest::newRow("17 bytes") << QByteArray("abcdefghijklmnopq") << 77 << -1
                                  << "info:昵称长度在5到16之间!";
        QTest::newRow("bytes that are no GBK text")
            << QByteArray("abcd\xca") << 77 << -1 << "info:昵称包含无法显示的字符!";
        QTest::newRow("id above the range")
            << QByteArray("abcde") << 10000 << -1
            << "info:玩家编号10000无效（应在0到9999之间），服务器不会接受，成绩没有上传。";
        QTest::newRow("id below the range")
            << QByteArray("abcde") << -2 << -1
            << "info:玩家编号-2无效（应在0到9999之间），服务器不会接受，成绩没有上传。";
        QTest::newRow("a best time of -5 s")
            << QByteArray("abcde") << 77 << -5
            << "info:保存的最佳成绩无效，成绩没有上传。解出一道题后，新的成绩会取代它。";
        QTest::newRow("a best time of 0 s")
            << QByteArray("abcde") << 77 << 0
            << "info:保存的最佳成绩无效，成绩没有上传。解出一道题后，新的成绩会取代它。";
    }

    void uploadSaysWhatTheServerWouldRefuse() {
        QFETCH(QByteArray, name);
        QFETCH(int, uid);
        QFETCH(int, minTime);
        QFETCH(QString, box);
        TProfile p = online::firstStartProfile();
        p.UID = uid;
        p.MinTime = minTime;
        online::signBestTime(p); // the checks pass: only the server would refuse
        game::setProfileName(p, name);
        Window w(bytesOf(p));
        QCOMPARE(w.form->edMinTime->text(), QStringLiteral("***")); // no best time either way
        QSignalSpy navigations(w.form->WB, &webview::TWebBrowser::navigateRequested);
        w.form->BtnInternetClick();
        QCOMPARE(w.dialogs.take(), QStringList{box});
        QCOMPARE(w.form->StatusBar1->panelText(4), QString());
        QCOMPARE(navigations.size(), 0);
        QCOMPARE(w.fileBytes(), bytesOf(p));
    }

    void leaderboardWorksInEveryState() {
        Window w;
        QSignalSpy navigations(w.form->WB, &webview::TWebBrowser::navigateRequested);
        w.form->BtnViewListClick();
        w.form->btnStartClick();
        w.form->BtnViewListClick();
        QCOMPARE(navigations.size(), 2);
        QCOMPARE(navigations.at(1).first().toString(),
                 QStringLiteral("http://%1/phb.php").arg(w.form->gameServerHost()));
        QVERIFY(w.dialogs.take().isEmpty());
    }

    void aboutBoxGoesThroughTheModalSeam() {
        Window w;
        QDialog about;
        about.setObjectName(QStringLiteral("AboutBox"));
        w.form->setAboutBox(&about);
        w.form->BtnHelpClick();
        w.form->BtnHelpClick();
        QCOMPARE(w.dialogs.take(),
                 (QStringList{QStringLiteral("modal:AboutBox"), QStringLiteral("modal:AboutBox")}));
    }
};

QTEST_MAIN(TstWindow)
#include "tst_window.moc"
