// SPDX-License-Identifier: GPL-3.0-or-later
#include "../game/RecordingStore.h"
#include "FullDisk.h"
#include "codec/Gbk.h"
#include "game/Nickname.h"
#include "game/Player.h"
#include "game/ProfileCodec.h"
#include "game/ProfileFile.h"
#include "online/CheckValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <cerrno>
#include <limits>
#include <memory>
#include <set>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace game;
using namespace codec;

namespace {

// A record written out field by field; non-hex characters are only there to be read.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// The first start: no best time, level 1, no rank, streak 0, the check values of level 1 and
// no best time, no id, no name.
const char* const kFirstStart = "ffffffff 01000000 ffffffff 00000000 20612e85 3b98844d ffffffff"
                                " 00 000000000000000000000000000000000000000000000000 000000";

// A player well under way: best 95 s at level 3, rank 7, streak 2, id 1234, the 8-byte name
// "abcdefgh", a tail behind it and padding that no writer of this program produced.
const char* const kPlaying = "5f000000 03000000 07000000 02000000 2074ac74 9bb53152 d2040000"
                             " 08 6162636465666768 7a7a7a7a7a7a7a7a 7a7a7a7a7a7a7a7a a55ac3";

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

ProfileBytes toBytes(const QByteArray& b) {
    ProfileBytes out{};
    std::copy_n(b.constData(), kProfileBytes, reinterpret_cast<char*>(out.data()));
    return out;
}

QByteArray fromBytes(const ProfileBytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), kProfileBytes);
}

// A profile file whose executable folder counts as unwritable, as under an installed program.
class ReadOnlyBesideExe : public ProfileFile {
public:
    using ProfileFile::ProfileFile;

protected:
    bool folderWritable(const QString&) const override { return false; }
};

// A profile file that another program holds locked: it is there, but every read fails, as a
// sharing violation or an I/O error does on Windows.
class LockedFile : public ProfileFile {
public:
    LockedFile(QString dataPath, QString fallbackDir, bool besideExeWritable)
        : ProfileFile(std::move(dataPath), std::move(fallbackDir)), writable_(besideExeWritable) {}

protected:
    bool folderWritable(const QString& dir) const override { return writable_ && canCreateFilesIn(dir); }
    QByteArray readHead(const QString& path, QString* error) const override {
        if (QFileInfo::exists(path)) *error = QStringLiteral("locked by another process");
        return {};
    }

private:
    bool writable_;
};

// A profile file on a disk that fails the record's write part way, as a full disk does: the seam
// writes `part` bytes of the record into the temporary file (all of them, and then the sync
// fails), then reports the system's words for a full disk.
class FailingWrite : public ProfileFile {
public:
    using ProfileFile::ProfileFile;
    int part = 0;
    bool failing = true;

protected:
    bool writeRecord(QSaveFile& file, QByteArrayView bytes, QString* error) override {
        if (!failing) return ProfileFile::writeRecord(file, bytes, error);
        file.write(bytes.first(part).data(), part);
        file.flush();
        *error = qt_error_string(ENOSPC);
        return false;
    }
};

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The copies of incomplete files in dir.
QStringList keptCopies(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("data.incomplete-*")}, QDir::AllEntries | QDir::System);
}

#ifdef Q_OS_UNIX
// Puts something that is not a plain file at path. Real devices are never used where a faulty save
// could replace them: an administrator gets a null device node of its own in the test folder.
void makeOdd(const QString& how, const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    if (how == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(p.constData(), 0600), 0);
    } else if (how == QLatin1String("link to a fifo")) {
        QCOMPARE(::mkfifo((p + ".fifo").constData(), 0600), 0);
        QVERIFY(QFile::link(path + QStringLiteral(".fifo"), path));
    } else if (how == QLatin1String("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        QVERIFY(size_t(p.size()) < sizeof addr.sun_path);
        std::copy_n(p.constData(), p.size(), addr.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd); // the socket's file stays
    } else if (how == QLatin1String("device")) {
        if (::geteuid() == 0)
            QCOMPARE(::mknod(p.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    } else if (how == QLatin1String("link loop")) {
        QVERIFY(QFile::link(path, path));
    } else {
        QFAIL(qPrintable(how));
    }
}

unsigned modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : ~0u;
}
#endif

// The local time's stamp in a kept copy's name.
QString stampAt(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace

class TestProfile : public QObject {
    Q_OBJECT

private slots:
    void codecFollowsTheByteLayout();
    void firstStartWritesTheFixtureWithADrawnId();
    void laterStartsKeepTheId_data();
    void laterStartsKeepTheId();
    void shorterNameLeavesTheOldTailBehindIt();
    void paddingSurvivesEverySave();
    void longFileIsCutToTheRecordOnSave();
    void damagedFiles_data();
    void damagedFiles();
    void boxTexts_data();
    void boxTexts();
    void nickname_data();
    void nickname();
    void storedNickname_data();
    void storedNickname();
    void gbkFromText_data();
    void gbkFromText();
    void gbkToText_data();
    void gbkToText();
    void probeTellsWritableFolders();
    void unwritableFolderMovesTheProfileToTheFallback();
    void fallbackStartsFromTheFileBesideTheExecutable();
    void failedSaveReportsWhy();
    void failedWriteNeverReplacesTheRecord_data();
    void failedWriteNeverReplacesTheRecord();
    void fullDiskNeverCostsTheRecord();
    void unreadableFileIsNeverWritten_data();
    void unreadableFileIsNeverWritten();
    void incompleteFileIsKeptAsideFirst_data();
    void incompleteFileIsKeptAsideFirst();
    void keptCopiesAreNeverOverwritten();
    void readOnlyFileIsUsedButNeverWritten_data();
    void readOnlyFileIsUsedButNeverWritten();
    void saveKeepsModeAndOwner_data();
    void saveKeepsModeAndOwner();
    void saveNeverWritesIntoWhatReplacedTheFile_data();
    void saveNeverWritesIntoWhatReplacedTheFile();
    void linksKeepWorking();
    void loaderFuzz();
    void checkValuesSpread();
};

void TestProfile::codecFollowsTheByteLayout() {
    const QByteArray raw = hex(kPlaying);
    QCOMPARE(raw.size(), kProfileBytes);
    const TProfile p = decodeProfile(toBytes(raw));
    QCOMPARE(p.MinTime, 95);
    QCOMPARE(p.Level, 3);
    QCOMPARE(p.NetOrder, 7);
    QCOMPARE(p.Streak, 2);
    QCOMPARE(p.Abc1, online::checkValue1(3, 95));
    QCOMPARE(p.Abc2, online::checkValue2(95));
    QCOMPARE(p.UID, 1234);
    QCOMPARE(profileNameBytes(p), QByteArray("abcdefgh"));
    QCOMPARE(p.Padding[0], 0xa5);
    QCOMPARE(p.Padding[2], 0xc3);
    QCOMPARE(fromBytes(encodeProfile(p)), raw);

    // Sign and byte order of every field.
    const QByteArray mixed = hex("fefffffe 01020304 00000080 ffffff7f 00000000 01000000 ffffffff"
                                 " 00 000000000000000000000000000000000000000000000000 000000");
    const TProfile m = decodeProfile(toBytes(mixed));
    QCOMPARE(m.MinTime, int32_t(0xfefffffe));
    QCOMPARE(m.Level, 0x04030201);
    QCOMPARE(m.NetOrder, std::numeric_limits<int32_t>::min());
    QCOMPARE(m.Streak, std::numeric_limits<int32_t>::max());
    QCOMPARE(m.Abc2, 1);
    QCOMPARE(m.UID, -1);
    QCOMPARE(fromBytes(encodeProfile(m)), mixed);

    QCOMPARE(fromBytes(encodeProfile(online::firstStartProfile())), hex(kFirstStart));
}

void TestProfile::firstStartWritesTheFixtureWithADrawnId() {
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    ProfileFile file(data, dir.filePath("fallback"));
    RecordingStore store(file);
    Player player(store, {online::signBestTime, {}});
    player.load(online::firstStartProfile());
    const TProfile& p = player.profile();
    QCOMPARE(file.path(), QFileInfo(data).absoluteFilePath());
    QCOMPARE(profileNameText(p), QString());
    QCOMPARE(rankBoxText(p), QStringLiteral("***"));
    QCOMPARE(bestTimeBoxText(p), QStringLiteral("***"));
    QVERIFY(!QFile::exists(data)); // loading alone writes nothing

    QVERIFY(player.drawIdIfNeeded());
    QVERIFY(p.UID >= 0 && p.UID <= 9999);
    QVERIFY(!player.drawIdIfNeeded()); // drawn once, for good
    QCOMPARE(store.saves, QList<TProfile>{p});

    const QByteArray saved = readAll(data);
    QByteArray expected = hex(kFirstStart);
    const int32_t uid = p.UID;
    for (int i = 0; i < 4; ++i)
        expected[24 + i] = char(uint32_t(uid) >> (8 * i));
    QCOMPARE(saved, expected);
    QVERIFY(!QDir(dir.filePath("fallback")).exists());
}

void TestProfile::laterStartsKeepTheId_data() {
    QTest::addColumn<QByteArray>("uidBytes");
    QTest::addColumn<int>("uid");
    QTest::newRow("1234") << hex("d2040000") << 1234;
    QTest::newRow("0") << hex("00000000") << 0;
    QTest::newRow("9999") << hex("0f270000") << 9999;
    QTest::newRow("-5 stays") << hex("fbffffff") << -5;
    QTest::newRow("-2^31 stays") << hex("00000080") << std::numeric_limits<int32_t>::min();
}

void TestProfile::laterStartsKeepTheId() {
    QFETCH(QByteArray, uidBytes);
    QFETCH(int, uid);
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    QByteArray raw = hex(kPlaying);
    raw.replace(24, 4, uidBytes);
    writeAll(data, raw);
    const QDateTime stamp = QFileInfo(data).lastModified();

    ProfileFile file(data, dir.filePath("fallback"));
    RecordingStore store(file);
    Player player(store, {online::signBestTime, {}});
    player.load(online::firstStartProfile());
    QVERIFY(!player.drawIdIfNeeded());
    QCOMPARE(player.profile().UID, uid);
    QVERIFY(store.saves.isEmpty());
    QCOMPARE(readAll(data), raw);
    QCOMPARE(QFileInfo(data).lastModified(), stamp);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data"});
}

void TestProfile::shorterNameLeavesTheOldTailBehindIt() {
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    writeAll(data, hex(kPlaying));
    ProfileFile file(data, dir.filePath("fallback"));
    TProfile p = file.load(online::firstStartProfile());
    QCOMPARE(profileNameText(p), QStringLiteral("abcdefgh"));

    setProfileName(p, "VWXYZ");
    QVERIFY(file.save(p));
    QByteArray expected = hex(kPlaying);
    expected[28] = 5;
    expected.replace(29, 5, "VWXYZ"); // offsets 34..36 keep "fgh" of the old name
    QCOMPARE(readAll(data), expected);
    QCOMPARE(readAll(data).mid(34, 3), QByteArray("fgh"));

    const TProfile again = ProfileFile(data, dir.filePath("fallback")).load(online::firstStartProfile());
    QCOMPARE(profileNameBytes(again), QByteArray("VWXYZ"));
    QCOMPARE(profileNameText(again), QStringLiteral("VWXYZ"));

    // A Chinese name goes in as GBK, two bytes a character.
    setProfileName(p, checkNickname(QStringLiteral("数独高手")).gbk);
    QCOMPARE(p.NameLen, 8);
    QCOMPARE(profileNameBytes(p), QByteArray("\xca\xfd\xb6\xc0\xb8\xdf\xca\xd6"));
    QCOMPARE(profileNameText(p), QStringLiteral("数独高手"));
}

void TestProfile::paddingSurvivesEverySave() {
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    writeAll(data, hex(kPlaying));
    ProfileFile file(data, dir.filePath("fallback"));
    TProfile p = file.load(online::firstStartProfile());

    p.Streak = 0;
    QVERIFY(file.save(p));
    p.MinTime = 80;
    p.Abc1 = online::checkValue1(p.Level, p.MinTime);
    p.Abc2 = online::checkValue2(p.MinTime);
    QVERIFY(file.save(p));
    ++p.Level;
    QVERIFY(file.save(p));

    const QByteArray saved = readAll(data);
    QCOMPARE(saved.size(), kProfileBytes);
    QCOMPARE(saved.mid(53), hex("a55ac3"));
    QCOMPARE(saved.mid(37, 16), hex("7a7a7a7a7a7a7a7a 7a7a7a7a7a7a7a7a"));
    QCOMPARE(saved.mid(0, 8), hex("50000000 04000000"));
}

void TestProfile::longFileIsCutToTheRecordOnSave() {
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    const QByteArray extra = hex("0102030405060708090a");
    writeAll(data, hex(kPlaying) + extra);
    ProfileFile file(data, dir.filePath("fallback"));
    TProfile p = file.load(online::firstStartProfile());
    QCOMPARE(fromBytes(encodeProfile(p)), hex(kPlaying));
    QCOMPARE(readAll(data).size(), kProfileBytes + extra.size()); // untouched until a save

    p.Streak = 0;
    QVERIFY(file.save(p));
    QByteArray expected = hex(kPlaying);
    expected[12] = 0;
    QCOMPARE(readAll(data), expected);
}

void TestProfile::damagedFiles_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("firstStart");
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("name");

    const QByteArray playing = hex(kPlaying);
    auto withLevel = [&](const char* levelHex) {
        QByteArray b = playing;
        b.replace(4, 4, hex(levelHex));
        return b;
    };
    QTest::newRow("missing") << false << QByteArray() << true << 1 << QByteArray();
    QTest::newRow("empty") << true << QByteArray() << true << 1 << QByteArray();
    QTest::newRow("55 bytes") << true << playing.left(55) << true << 1 << QByteArray();
    QTest::newRow("level 0") << true << withLevel("00000000") << false << 1 << QByteArray("abcdefgh");
    QTest::newRow("level -7") << true << withLevel("f9ffffff") << false << 1 << QByteArray("abcdefgh");
    QTest::newRow("level 6") << true << withLevel("06000000") << false << 5 << QByteArray("abcdefgh");
    QTest::newRow("level 2^31-1") << true << withLevel("ffffff7f") << false << 5 << QByteArray("abcdefgh");
    QTest::newRow("level -2^31") << true << withLevel("00000080") << false << 1 << QByteArray("abcdefgh");

    QByteArray longName = playing;
    longName[28] = char(200);
    QTest::newRow("name length 200") << true << longName << false << 3
                                     << QByteArray("abcdefghzzzzzzzzzzzzzzzz");
    QByteArray name25 = playing;
    name25[28] = 25;
    QTest::newRow("name length 25") << true << name25 << false << 3 << QByteArray("abcdefghzzzzzzzzzzzzzzzz");
}

void TestProfile::damagedFiles() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(bool, firstStart);
    QFETCH(int, level);
    QFETCH(QByteArray, name);
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    if (exists) writeAll(data, content);

    ProfileFile file(data, dir.filePath("fallback"));
    TProfile p = file.load(online::firstStartProfile());
    if (firstStart) QCOMPARE(p, online::firstStartProfile());
    // An empty file holds nothing to keep; a shorter one is kept aside.
    const bool incomplete = !content.isEmpty() && content.size() < kProfileBytes;
    QCOMPARE(keptCopies(dir.path()).size(), incomplete ? 1 : 0);
    QCOMPARE(p.Level, level);
    QCOMPARE(profileNameBytes(p), name);
    QCOMPARE(profileNameText(p), QString::fromLatin1(name));

    // The next save leaves a whole record; a length byte above 24 stays as the file had it.
    QVERIFY(file.save(p));
    const QByteArray saved = readAll(data);
    QCOMPARE(saved.size(), kProfileBytes);
    if (!firstStart) QCOMPARE(saved[28], content[28]);
}

void TestProfile::boxTexts_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("rank");
    QTest::addColumn<QString>("best");
    QTest::newRow("-1") << -1 << QStringLiteral("***") << QStringLiteral("***");
    QTest::newRow("1") << 1 << QStringLiteral("1") << QStringLiteral("1秒");
    QTest::newRow("7") << 7 << QStringLiteral("7") << QStringLiteral("7秒");
    QTest::newRow("125") << 125 << QStringLiteral("125") << QStringLiteral("125秒");
    QTest::newRow("the longest time") << kLongestTime << QString::number(kLongestTime)
                                      << QString::number(kLongestTime) + QStringLiteral("秒");
    // A best time the clock cannot have counted is none; a rank is shown as it stands.
    QTest::newRow("0") << 0 << QStringLiteral("0") << QStringLiteral("***");
    QTest::newRow("-2") << -2 << QStringLiteral("-2") << QStringLiteral("***");
    QTest::newRow("the lowest") << std::numeric_limits<int32_t>::min() << QStringLiteral("-2147483648")
                                << QStringLiteral("***");
    QTest::newRow("the clock's top") << std::numeric_limits<int32_t>::max() << QStringLiteral("2147483647")
                                     << QStringLiteral("***");
}

void TestProfile::boxTexts() {
    QFETCH(int, value);
    QFETCH(QString, rank);
    QFETCH(QString, best);
    TProfile p;
    p.NetOrder = value;
    p.MinTime = value;
    QCOMPARE(rankBoxText(p), rank);
    QCOMPARE(bestTimeBoxText(p), best);
}

void TestProfile::nickname_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<NicknameVerdict>("verdict");
    QTest::addColumn<QByteArray>("gbk");
    using V = NicknameVerdict;
    const QByteArray none;
    QTest::newRow("4 Latin") << "abcd" << V::BadLength << none;
    QTest::newRow("5 Latin") << "abcde" << V::Accepted << QByteArray("abcde");
    QTest::newRow("blanks around") << "  abcde  " << V::Accepted << QByteArray("abcde");
    QTest::newRow("tab and newline around") << "\tabcde\r\n" << V::Accepted << QByteArray("abcde");
    QTest::newRow("inner blank kept") << " ab de " << V::Accepted << QByteArray("ab de");
    QTest::newRow("blanks do not count") << "  abcd  " << V::BadLength << none;
    QTest::newRow("16 Latin") << "abcdefghijklmnop" << V::Accepted << QByteArray("abcdefghijklmnop");
    QTest::newRow("17 Latin") << "abcdefghijklmnopq" << V::BadLength << none;
    QTest::newRow("2 Chinese, 4 bytes") << "数独" << V::BadLength << none;
    QTest::newRow("3 Chinese, 6 bytes") << "数独王" << V::Accepted << QByteArray("\xca\xfd\xb6\xc0\xcd\xf5");
    QTest::newRow("2 Chinese + 1 Latin, 5 bytes") << "数独a" << V::Accepted
                                                  << QByteArray("\xca\xfd\xb6\xc0"
                                                                "a");
    QTest::newRow("8 Chinese, 16 bytes")
        << "数独数独数独数独" << V::Accepted << QByteArray("\xca\xfd\xb6\xc0").repeated(4);
    QTest::newRow("9 Chinese, 18 bytes") << "数独数独数独数独数" << V::BadLength << none;
    QTest::newRow("empty box") << "" << V::Empty << none;
    QTest::newRow("only blanks") << "   \t " << V::Empty << none;
    QTest::newRow("emoji") << "abcde\U0001F600" << V::Unencodable << none;
    QTest::newRow("emoji alone") << "\U0001F600" << V::Unencodable << none;
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + "abcde" << V::Unencodable << none;
    // Inside the name, what the ends lose is refused: the game server would refuse it too.
    QTest::newRow("tab inside") << "abc\tde" << V::Control << none;
    QTest::newRow("line break inside") << " abc\r\nde " << V::Control << none;
    QTest::newRow("escape inside") << "abc\x1b[2Jde" << V::Control << none;
    QTest::newRow("DEL inside") << "ab\x7f" "cde" << V::Control << none;
    QTest::newRow("no-break space inside") << "ab\u00a0cde" << V::Unencodable << none;
    // The ends lose white space of any script and every control or formatting character, so a
    // name typed with a Chinese input method's space is the name without it.
    QTest::newRow("DEL and C1 control at the ends") << "\u0085abcde\x7f" << V::Accepted << QByteArray("abcde");
    QTest::newRow("ideographic spaces around") << "\u3000数独王\u3000" << V::Accepted
                                               << QByteArray("\xca\xfd\xb6\xc0\xcd\xf5");
    QTest::newRow("ideographic space inside kept") << "数独\u3000王" << V::Accepted
                                                   << QByteArray("\xca\xfd\xb6\xc0\xa1\xa1\xcd\xf5");
    QTest::newRow("no-break and em spaces around") << "\u00a0abcde\u2003" << V::Accepted << QByteArray("abcde");
    QTest::newRow("byte order mark and zero-width space around")
        << "\ufeffabcde\u200b" << V::Accepted << QByteArray("abcde");
    QTest::newRow("only ideographic spaces") << "\u3000\u3000\u3000" << V::Empty << none;
    QTest::newRow("ideographic spaces do not count") << "\u3000abcd\u3000" << V::BadLength << none;
    QTest::newRow("short with a tab inside") << "ab\tc" << V::BadLength << none;
    QTest::newRow("private use") << QString(QChar(0xe000)) + "abcd" << V::Unreadable << none;
}

void TestProfile::nickname() {
    QFETCH(QString, box);
    QFETCH(NicknameVerdict, verdict);
    QFETCH(QByteArray, gbk);
    const NicknameCheck c = checkNickname(box);
    QCOMPARE(c.verdict, verdict);
    QCOMPARE(c.gbk, gbk);
}

// The rule for a name as stored and sent, on its bytes: what the upload and the game server test.
void TestProfile::storedNickname_data() {
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<NicknameVerdict>("verdict");
    using V = NicknameVerdict;
    QTest::newRow("5 Latin") << QByteArray("abcde") << V::Accepted;
    QTest::newRow("3 Chinese") << QByteArray("\xca\xfd\xb6\xc0\xcd\xf5") << V::Accepted;
    QTest::newRow("4 bytes") << QByteArray("abcd") << V::BadLength;
    QTest::newRow("17 bytes") << QByteArray("abcdefghijklmnopq") << V::BadLength;
    QTest::newRow("24 bytes, the field's room") << QByteArray(24, 'a') << V::BadLength;
    QTest::newRow("a lead byte cut off") << QByteArray("abcd\xca") << V::Unreadable;
    QTest::newRow("user-defined GBK area") << QByteArray("\xaa\xa1"
                                                         "abc")
                                           << V::Unreadable;
    QTest::newRow("blanks around, as a file may hold them") << QByteArray(" abcde ") << V::Accepted;
    QTest::newRow("tab") << QByteArray("abc\tde") << V::Control;
    QTest::newRow("NUL") << QByteArray("abc\0de", 6) << V::Control;
    QTest::newRow("escape") << QByteArray("\x1b[31mred") << V::Control;
}

void TestProfile::storedNickname() {
    QFETCH(QByteArray, gbk);
    QFETCH(NicknameVerdict, verdict);
    QString text;
    QCOMPARE(checkNicknameBytes(gbk, &text), verdict);
    if (verdict == NicknameVerdict::Accepted) QCOMPARE(*toGbk(text), gbk);
    // Every refusal has words for the player.
    QCOMPARE(nicknameMessage(verdict).isEmpty(), verdict == NicknameVerdict::Accepted);
}

// The same table must hold on every system: these are the bytes the profile stores and the upload sends.
void TestProfile::gbkFromText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("gbk"); // empty: refused
    QTest::newRow("Latin") << "Sorvika 1~" << QByteArray("Sorvika 1~");
    QTest::newRow("control bytes and NUL, as ASCII")
        << QString::fromLatin1("a\0\x1f\x7f", 4) << QByteArray("a\0\x1f\x7f", 4);
    QTest::newRow("Chinese") << "数独高手" << hex("cafdb6c0b8dfcad6");
    QTest::newRow("full-width and punctuation") << "ＡＢ，。—·" << hex("a3c1a3c2a3aca1a3a1aaa1a4");
    QTest::newRow("GBK beyond GB2312") << "镕堃" << hex("e946 88d2");
    QTest::newRow("euro sign, one byte") << "€" << hex("80");
    QTest::newRow("emoji") << "ab\U0001F600" << QByteArray();
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) << QByteArray();
    // Would only go in as the look-alike ・ -> A1A4 by best fit, and come back as ·.
    QTest::newRow("katakana middle dot") << "\u30FB" << QByteArray();
    QTest::newRow("no-break space") << "a\u00A0b" << QByteArray();
    QTest::newRow("replacement character") << "\uFFFD" << QByteArray();
}

void TestProfile::gbkFromText() {
    QFETCH(QString, text);
    QFETCH(QByteArray, gbk);
    const std::optional<QByteArray> bytes = toGbk(text);
    QCOMPARE(bytes.value_or("refused"), gbk.isEmpty() ? QByteArray("refused") : gbk);
    if (bytes) QCOMPARE(fromGbk(*bytes).value_or("refused"), text);
}

void TestProfile::gbkToText_data() {
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<bool>("whole"); // made of whole GBK characters only
    QTest::addColumn<QString>("shown");
    QTest::newRow("Chinese and Latin") << hex("cafdb6c0 616263") << true << "数独abc";
    QTest::newRow("empty") << QByteArray() << true << "";
    QTest::newRow("lead byte cut off") << hex("cafdb6") << false << "数\uFFFD";
    QTest::newRow("lead byte before a blank") << hex("cafd ca 20 b6c0") << false << "数\uFFFD 独";
    QTest::newRow("trail byte out of range") << hex("cafd 81 7f") << false << "数\uFFFD\x7f";
    const QByteArray run = hex("cafdb6c0").repeated(40);
    QTest::newRow("one bad byte in a long run")
        << run + hex("ca 20") + run << false
        << QString("数独").repeated(40) + "\uFFFD " + QString("数独").repeated(40);
    QTest::newRow("damage everywhere")
        << hex("8120").repeated(3000) << false << QString("\uFFFD ").repeated(3000);
    QTest::newRow("damage far apart, in pairs and single bytes")
        << (hex("cafd").repeated(300) + hex("817f 8120")).repeated(4) << false
        << (QString("数").repeated(300) + "\uFFFD\x7f\uFFFD ").repeated(4);
}

void TestProfile::gbkToText() {
    QFETCH(QByteArray, gbk);
    QFETCH(bool, whole);
    QFETCH(QString, shown);
    const std::optional<QString> text = fromGbk(gbk);
    QCOMPARE(text.has_value(), whole);
    if (text) QCOMPARE(*text, shown);
    QCOMPARE(fromGbkForDisplay(gbk), shown);
}

void TestProfile::probeTellsWritableFolders() {
    QTemporaryDir dir;
    writeAll(dir.filePath("plainfile"), "x");
    QVERIFY(ProfileFile::canCreateFilesIn(dir.path()));
    QVERIFY(!ProfileFile::canCreateFilesIn(dir.filePath("plainfile")));
    QVERIFY(!ProfileFile::canCreateFilesIn(dir.filePath("missing")));
#ifdef Q_OS_LINUX
    QVERIFY(!ProfileFile::canCreateFilesIn(QStringLiteral("/proc/self"))); // even for root
#endif
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plainfile"});
}

void TestProfile::unwritableFolderMovesTheProfileToTheFallback() {
    // A folder that is a regular file cannot take new files whoever runs the test.
    QTemporaryDir dir;
    writeAll(dir.filePath("exe"), "x");
    const QString fallback = dir.filePath("appdata/Sorvika");
    ProfileFile file(dir.filePath("exe/data"), fallback);
    QCOMPARE(file.path(), QDir(fallback).absoluteFilePath("data"));

    TProfile p = file.load(online::firstStartProfile());
    QCOMPARE(p, online::firstStartProfile());
    p.UID = 4321; // what the first start draws and saves
    QVERIFY2(file.save(p), qPrintable(file.errorString()));
    QCOMPARE(readAll(file.path()), fromBytes(encodeProfile(p)));

    ProfileFile next(dir.filePath("exe/data"), fallback);
    QCOMPARE(next.load(online::firstStartProfile()), p);
}

void TestProfile::fallbackStartsFromTheFileBesideTheExecutable() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("exe"));
    const QString beside = dir.filePath("exe/data");
    const QString fallback = dir.filePath("appdata");
    writeAll(beside, hex(kPlaying));

    ReadOnlyBesideExe file(beside, fallback);
    TProfile p = file.load(online::firstStartProfile());
    QCOMPARE(fromBytes(encodeProfile(p)), hex(kPlaying));
    p.Streak = 0;
    QVERIFY(file.save(p));
    QCOMPARE(readAll(beside), hex(kPlaying));
    QCOMPARE(readAll(fallback + "/data"), fromBytes(encodeProfile(p)));

    // From then on the fallback copy is the profile.
    ReadOnlyBesideExe next(beside, fallback);
    QCOMPARE(next.load(online::firstStartProfile()).Streak, 0);
}

void TestProfile::failedSaveReportsWhy() {
    QTemporaryDir dir;
    writeAll(dir.filePath("blocker"), "x");
    ProfileFile file(dir.filePath("blocker/data"), dir.filePath("blocker/appdata"));
    const TProfile p = file.load(online::firstStartProfile());
    QVERIFY(!file.save(p));
    QVERIFY(file.errorString().contains(QDir::toNativeSeparators(dir.filePath("blocker/appdata"))));

    // The record itself can be in the way as well: "data" is a folder.
    QVERIFY(QDir(dir.path()).mkpath("exe/data"));
    ProfileFile blocked(dir.filePath("exe/data"), dir.filePath("unused"));
    QVERIFY(!blocked.save(p));
    QVERIFY(!blocked.errorString().isEmpty());
    QVERIFY(QFileInfo(dir.filePath("exe/data")).isDir());
}

// A write that fails (a full disk) never replaces the record: the old bytes stay, no temporary file
// is left, the error names the file and the reason, and the next save tries again.
void TestProfile::failedWriteNeverReplacesTheRecord_data() {
    QTest::addColumn<int>("part");
    QTest::newRow("nothing written") << 0;
    QTest::newRow("part written") << 20;
    QTest::newRow("all written, not on the disk") << int(kProfileBytes);
}

void TestProfile::failedWriteNeverReplacesTheRecord() {
    QFETCH(int, part);
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    writeAll(data, hex(kPlaying));
    FailingWrite file(data, dir.filePath("fallback"));
    file.part = part;
    TProfile p = file.load(online::firstStartProfile());
    p.Streak = 3;
    QVERIFY(!file.save(p));
    QVERIFY(!file.save(p));
    QCOMPARE(readAll(data), hex(kPlaying));
    QCOMPARE(entries(dir.path()), QStringList{"data"});
    QCOMPARE(file.errorString(),
             QDir::toNativeSeparators(data) + QStringLiteral(": ") + qt_error_string(ENOSPC));
    QCOMPARE(file.report().trouble, ProfileTrouble::None); // not left alone
    file.failing = false;
    QVERIFY(file.save(p));
    QCOMPARE(readAll(data), fromBytes(encodeProfile(p)));
}

// The same under a real full file system: a save, the first start's save and the copy of an
// incomplete file each fail with the system's words, and nothing on the disk changes.
void TestProfile::fullDiskNeverCostsTheRecord() {
    const fulldisk::Run run = fulldisk::enter(QTest::currentTestFunction());
    if (run.role == fulldisk::Run::Skip) QSKIP(qPrintable(run.text));
    QVERIFY2(run.role != fulldisk::Run::Failed, qPrintable(run.text));
    if (run.role == fulldisk::Run::Passed) return;
    const QDir disk(run.text);
    QVERIFY(disk.mkdir("playing") && disk.mkdir("short") && disk.mkdir("new"));
    writeAll(disk.filePath("playing/data"), hex(kPlaying));
    writeAll(disk.filePath("short/data"), hex(kPlaying).left(20));
    QVERIFY(fulldisk::fill(disk.path()));
    const QString full = qt_error_string(ENOSPC);

    ProfileFile playing(disk.filePath("playing/data"), disk.filePath("playing/fallback"));
    TProfile p = playing.load(online::firstStartProfile());
    QCOMPARE(playing.report().trouble, ProfileTrouble::None);
    p.Streak = 3;
    QVERIFY(!playing.save(p));
    QVERIFY2(playing.errorString().contains(QDir::toNativeSeparators(disk.filePath("playing/data"))),
             qPrintable(playing.errorString()));
    QVERIFY2(playing.errorString().endsWith(full), qPrintable(playing.errorString()));
    QCOMPARE(readAll(disk.filePath("playing/data")), hex(kPlaying));
    QCOMPARE(entries(disk.filePath("playing")), QStringList{"data"});

    ProfileFile fresh(disk.filePath("new/data"), disk.filePath("new/fallback"));
    TProfile first = fresh.load(online::firstStartProfile());
    first.UID = 1234;
    QVERIFY(!fresh.save(first));
    QVERIFY(fresh.errorString().endsWith(full));
    QCOMPARE(entries(disk.filePath("new")),
             QStringList()); // no empty file that a later start would take for none

    ProfileFile incomplete(disk.filePath("short/data"), disk.filePath("short/fallback"));
    incomplete.load(online::firstStartProfile());
    QCOMPARE(incomplete.report().trouble, ProfileTrouble::IncompleteNotKept);
    QCOMPARE(incomplete.report().reason, full);
    QCOMPARE(readAll(disk.filePath("short/data")), hex(kPlaying).left(20));
    QCOMPARE(entries(disk.filePath("short")), QStringList{"data"});

    // Room again: the next save writes the record whole.
    QVERIFY(QFile::remove(disk.filePath("filler")));
    QVERIFY(playing.save(p));
    QCOMPARE(readAll(disk.filePath("playing/data")), fromBytes(encodeProfile(p)));
}

void TestProfile::unreadableFileIsNeverWritten_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason"); // part of errorString()
    QTest::addColumn<ProfileTrouble>("trouble");
    using T = ProfileTrouble;
    QTest::newRow("locked, beside the executable") << "locked"
                                                   << "locked by another process" << T::Unreadable;
    QTest::newRow("locked, while the fallback folder is in use")
        << "locked-fallback"
        << "locked by another process" << T::Unreadable;
    QTest::newRow("a folder named data") << "folder"
                                         << "directory" << T::NotAFile;
#ifdef Q_OS_LINUX
    // A link to this process's memory: opened fine, but reading its first page is an I/O error.
    QTest::newRow("a disk error while reading") << "io-error" << qt_error_string(EIO) << T::Unreadable;
#endif
    // The system's words, in the language of the test's locale.
    QTest::newRow("no read permission") << "write-only" << qt_error_string(EACCES) << T::Unreadable;
    // Never opened for reading: a FIFO or a device would keep the game waiting before its window.
#ifdef Q_OS_UNIX
    QTest::newRow("a FIFO") << "fifo"
                            << "FIFO" << T::NotAFile;
    QTest::newRow("a link to a FIFO") << "link to a fifo"
                                      << "FIFO" << T::NotAFile;
    QTest::newRow("a socket") << "socket"
                              << "socket" << T::NotAFile;
    QTest::newRow("a device") << "device"
                              << "character device" << T::NotAFile;
    QTest::newRow("a link that loops") << "link loop" << QString() << T::Unreadable; // the system's words
#endif
#ifdef Q_OS_UNIX // QFile::link makes a shortcut file on Windows, not a link
    // The record lives where the link points; a fresh one is not made there.
    QTest::newRow("a link to a missing file") << "dangling"
                                              << "which is not there" << T::BrokenLink;
    QTest::newRow("a dangling link in the fallback folder") << "dangling-fallback"
                                                            << "which is not there" << T::BrokenLink;
#endif
    // Shorter than a record, and no copy can be made: the fallback folder cannot be created.
    QTest::newRow("incomplete, no copy possible") << "incomplete-uncopied"
                                                  << "53 bytes" << T::IncompleteNotKept;
}

// A file that is there but cannot be read gives the first-start values, and then nothing writes:
// not the loader, not a save, not the first start's new player id.
void TestProfile::unreadableFileIsNeverWritten() {
    QFETCH(QString, how);
    QFETCH(QString, reason);
    QFETCH(ProfileTrouble, trouble);
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    QString fallback = dir.filePath("fallback");
    QString named = data; // the file errorString() names
    QByteArray written;   // what data holds that must come through unchanged
    std::unique_ptr<ProfileFile> file;
    if (how.startsWith(QLatin1String("locked"))) {
        written = hex(kPlaying); // level 3, best 95 s, id 1234: a record worth keeping
        writeAll(data, written);
        file = std::make_unique<LockedFile>(data, fallback, how == QLatin1String("locked"));
    } else if (how == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir("data"));
        file = std::make_unique<ProfileFile>(data, fallback);
    } else if (how == QLatin1String("io-error")) {
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), data));
        file = std::make_unique<ProfileFile>(data, fallback);
    } else if (how == QLatin1String("dangling")) {
        QVERIFY(QFile::link(dir.filePath("elsewhere/data"), data));
        file = std::make_unique<ProfileFile>(data, fallback);
    } else if (how == QLatin1String("dangling-fallback")) {
        // The player's record beside the executable stays as it is, and is not taken over either.
        written = hex(kPlaying);
        writeAll(data, written);
        QVERIFY(QDir(dir.path()).mkdir("fallback"));
        QVERIFY(QFile::link(dir.filePath("elsewhere/data"), dir.filePath("fallback/data")));
        file = std::make_unique<ReadOnlyBesideExe>(data, fallback);
        named = dir.filePath("fallback/data");
    } else if (how == QLatin1String("incomplete-uncopied")) {
        written = hex(kPlaying).left(53);
        writeAll(data, written);
        writeAll(dir.filePath("blocker"), "x");
        fallback = dir.filePath("blocker/fallback");
        file = std::make_unique<ReadOnlyBesideExe>(data, fallback);
    } else if (how == QLatin1String("write-only")) {
        written = hex(kPlaying);
        writeAll(data, written);
        QVERIFY(QFile::setPermissions(data, QFileDevice::WriteOwner));
        if (QFile(data).open(QIODevice::ReadOnly))
            QSKIP(
                "files stay readable whatever their mode here (root; Windows, whose modes have no read bit)");
        file = std::make_unique<ProfileFile>(data, fallback);
    } else {
#ifdef Q_OS_UNIX
        makeOdd(how, data);
        if (QTest::currentTestFailed()) return;
#endif
        file = std::make_unique<ProfileFile>(data, fallback);
    }
    const QStringList entriesBefore = entries(dir.path());

    TProfile p = file->load(online::firstStartProfile());
    QCOMPARE(p, online::firstStartProfile());
    QVERIFY(file->unreadable());
    QCOMPARE(file->report().trouble, trouble);
    QVERIFY2(file->errorString().contains(QDir::toNativeSeparators(named)), qPrintable(file->errorString()));
    QVERIFY2(file->errorString().contains(reason), qPrintable(file->errorString()));

    p.UID = 4321; // what the first start draws and saves
    QVERIFY(!file->save(p));
    p.Streak = 1;
    QVERIFY(!file->save(p));
    QVERIFY(file->errorString().contains(reason)); // still the reason the file was left alone
    QCOMPARE(entries(dir.path()), entriesBefore);
    QVERIFY(!QFileInfo::exists(dir.filePath("elsewhere")));
    if (!written.isNull()) {
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(readAll(data), written);
    }
    if (how != QLatin1String("dangling-fallback")) QVERIFY(!QDir(fallback).exists());
}

// A file shorter than a record (every field there but the padding, or less) is copied aside before
// the fresh record replaces it; the copy lives beside the file in use and keeps its date.
void TestProfile::incompleteFileIsKeptAsideFirst_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("where");
    const QByteArray playing = hex(kPlaying);
    QTest::newRow("53 bytes, only the padding missing") << playing.left(53) << "beside";
    QTest::newRow("55 bytes") << playing.left(55) << "beside";
    QTest::newRow("1 byte") << playing.left(1) << "beside";
    // The folder beside the executable cannot be written: the copy goes to the fallback folder,
    // and the file beside the executable stays as it is.
    QTest::newRow("20 bytes, carried to the fallback folder") << playing.left(20) << "carried";
    QTest::newRow("20 bytes in the fallback folder") << playing.left(20) << "fallback";
#ifdef Q_OS_UNIX
    // The link stays: the fresh record goes where it points.
    QTest::newRow("40 bytes behind a link") << playing.left(40) << "link";
#endif
}

void TestProfile::incompleteFileIsKeptAsideFirst() {
    QFETCH(QByteArray, content);
    QFETCH(QString, where);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("exe"));
    QVERIFY(QDir(dir.path()).mkpath("real"));
    const QString beside = dir.filePath("exe/data");
    const QString fallback = dir.filePath("appdata");
    QString source = beside;
    std::unique_ptr<ProfileFile> file;
    if (where == QLatin1String("beside")) {
        file = std::make_unique<ProfileFile>(beside, fallback);
    } else if (where == QLatin1String("carried")) {
        file = std::make_unique<ReadOnlyBesideExe>(beside, fallback);
    } else if (where == QLatin1String("fallback")) {
        QVERIFY(QDir(dir.path()).mkpath("appdata"));
        source = fallback + "/data";
        writeAll(beside, hex(kPlaying)); // an older record beside the executable is not used
        file = std::make_unique<ReadOnlyBesideExe>(beside, fallback);
    } else {
        source = dir.filePath("real/data");
        QVERIFY(QFile::link(source, beside));
        file = std::make_unique<ProfileFile>(beside, fallback);
    }
    writeAll(source, content);
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QString folderInUse = QFileInfo(file->path()).absolutePath();
    const QDateTime before = QDateTime::currentDateTime();

    TProfile p = file->load(online::firstStartProfile());
    QCOMPARE(p, online::firstStartProfile());
    QCOMPARE(file->report().trouble, ProfileTrouble::None);
    QVERIFY(!file->unreadable());
    QCOMPARE(file->report().file,
             QFileInfo(where == QLatin1String("link") ? beside : source).absoluteFilePath());
    QCOMPARE(file->report().incompleteBytes, content.size());
    const QString kept = file->report().keptAs;
    QCOMPARE(QFileInfo(kept).absolutePath(), folderInUse);
    QCOMPARE(keptCopies(folderInUse), QStringList{QFileInfo(kept).fileName()});
    // Named for when it was kept, in ASCII.
    const QString name = QFileInfo(kept).fileName();
    QVERIFY2(QRegularExpression(QStringLiteral("^data\\.incomplete-\\d{8}-\\d{6}$")).match(name).hasMatch(),
             qPrintable(name));
    const QString at = name.mid(QStringLiteral("data.incomplete-").size());
    QVERIFY2(at >= stampAt(before) && at <= stampAt(QDateTime::currentDateTime()), qPrintable(at));
    QCOMPARE(readAll(kept), content);
    QCOMPARE(QFileInfo(kept).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    QCOMPARE(readAll(source), content); // loading replaced nothing

    p.UID = 4321; // what the first start draws and saves
    QVERIFY2(file->save(p), qPrintable(file->errorString()));
    QCOMPARE(readAll(file->path()), fromBytes(encodeProfile(p)));
    QCOMPARE(readAll(kept), content);
    if (where == QLatin1String("link")) {
        QVERIFY(QFileInfo(beside).isSymLink());
        QCOMPARE(readAll(source), fromBytes(encodeProfile(p)));
    }
    if (where == QLatin1String("carried")) QCOMPARE(readAll(beside), content);

    // The next start finds a whole record and keeps nothing more.
    std::unique_ptr<ProfileFile> next = where == QLatin1String("beside") || where == QLatin1String("link")
                                            ? std::make_unique<ProfileFile>(beside, fallback)
                                            : std::make_unique<ReadOnlyBesideExe>(beside, fallback);
    QCOMPARE(next->load(online::firstStartProfile()), p);
    QVERIFY(next->report().keptAs.isEmpty());
    QCOMPARE(keptCopies(folderInUse).size(), 1);
}

// Later starts with incomplete files each keep theirs under a new name: neither an earlier copy
// nor anything else standing under the name (here links, which are not followed) is touched.
void TestProfile::keptCopiesAreNeverOverwritten() {
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    // Every name the next seconds could give is taken, by a file or by a link to a missing file.
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = -1; s <= 5; ++s) {
        const QString base = dir.filePath("data.incomplete-" + stampAt(now.addSecs(s)));
        writeAll(base, "earlier copy");
#ifdef Q_OS_UNIX
        QVERIFY(QFile::link(dir.filePath("target-%1").arg(s + 1), base + "-2"));
#else
        writeAll(base + "-2", "earlier copy");
#endif
    }
    const QStringList taken = entries(dir.path());

    QStringList keptNames;
    for (int start = 0; start < 3; ++start) {
        const QByteArray content = hex(kPlaying).left(10 + start);
        writeAll(data, content);
        ProfileFile file(data, dir.filePath("fallback"));
        TProfile p = file.load(online::firstStartProfile());
        QCOMPARE(file.report().trouble, ProfileTrouble::None);
        const QString kept = QFileInfo(file.report().keptAs).fileName();
        QVERIFY2(!taken.contains(kept) && !keptNames.contains(kept), qPrintable(kept));
        QCOMPARE(readAll(file.report().keptAs), content);
        keptNames << kept;
        p.UID = 4321;
        QVERIFY(file.save(p));
    }
    for (const QString& name : taken) {
#ifdef Q_OS_UNIX
        if (name.endsWith(QLatin1String("-2"))) {
            QVERIFY(QFileInfo(dir.filePath(name)).isSymLink());
            continue;
        }
#endif
        if (name.startsWith(QLatin1String("data.incomplete-")))
            QCOMPARE(readAll(dir.filePath(name)), QByteArray("earlier copy"));
    }
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("target-*")}, QDir::AllEntries), QStringList());
}

// The player made the file read-only: its record is played, and nothing is written all run long.
void TestProfile::readOnlyFileIsUsedButNeverWritten_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("where");
    const QByteArray playing = hex(kPlaying);
    QTest::newRow("whole record") << playing << "beside";
    QTest::newRow("incomplete: not even copied") << playing.left(53) << "beside";
    QTest::newRow("in the fallback folder") << playing << "fallback";
}

void TestProfile::readOnlyFileIsUsedButNeverWritten() {
    QFETCH(QByteArray, content);
    QFETCH(QString, where);
    QTemporaryDir dir;
    QString data = dir.filePath("data");
    std::unique_ptr<ProfileFile> file;
    if (where == QLatin1String("fallback")) {
        QVERIFY(QDir(dir.path()).mkdir("fallback"));
        file = std::make_unique<ReadOnlyBesideExe>(data, dir.filePath("fallback"));
        data = dir.filePath("fallback/data");
    } else {
        file = std::make_unique<ProfileFile>(data, dir.filePath("fallback"));
    }
    writeAll(data, content);
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup |
                          QFileDevice::ReadOther; // mode 444; the read-only attribute on Windows
    QVERIFY(QFile::setPermissions(data, readOnly));
    const QStringList before = entries(dir.path());

    TProfile p = file->load(online::firstStartProfile());
    QCOMPARE(file->report().trouble, ProfileTrouble::ReadOnly);
    QVERIFY(!file->unreadable());
    QCOMPARE(file->report().file, QFileInfo(data).absoluteFilePath());
    QCOMPARE(fromBytes(encodeProfile(p)), content.size() == kProfileBytes
                                              ? content
                                              : fromBytes(encodeProfile(online::firstStartProfile())));
    p.UID = 4321;
    p.Streak = 0;
    QVERIFY(!file->save(p));
    QVERIFY2(file->errorString().contains(QStringLiteral("read-only")), qPrintable(file->errorString()));
    QCOMPARE(entries(dir.path()), before);
    QVERIFY(!(QFile::permissions(data) & QFileDevice::WriteOwner));
    QFile::setPermissions(data, readOnly | QFileDevice::WriteOwner);
    QCOMPARE(readAll(data), content);

    // Beside a folder that cannot be written the file is only read: the fallback copy is written.
    if (where == QLatin1String("beside") && content.size() == kProfileBytes) {
        QVERIFY(QFile::setPermissions(data, readOnly));
        ReadOnlyBesideExe carried(data, dir.filePath("fallback"));
        TProfile q = carried.load(online::firstStartProfile());
        QCOMPARE(carried.report().trouble, ProfileTrouble::None);
        q.Streak = 0;
        QVERIFY(carried.save(q));
        QCOMPARE(readAll(carried.path()), fromBytes(encodeProfile(q)));
    }
}

void TestProfile::saveKeepsModeAndOwner_data() {
    QTest::addColumn<unsigned>("mode");
    QTest::addColumn<bool>("otherOwner");
    QTest::newRow("0600") << 0600u << false;
    QTest::newRow("0640") << 0640u << false;
    QTest::newRow("0664") << 0664u << false;
    QTest::newRow("0604") << 0604u << false;
    // An administrator playing on the player's file gives it back: the player can still save.
    QTest::newRow("0640, another owner") << 0640u << true;
}

void TestProfile::saveKeepsModeAndOwner() {
#ifndef Q_OS_UNIX
    QSKIP("Unix permissions and owners");
#else
    QFETCH(unsigned, mode);
    QFETCH(bool, otherOwner);
    if (otherOwner && ::geteuid() != 0) QSKIP("only an administrator can save a file it does not own");
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    writeAll(data, hex(kPlaying));
    const QByteArray p = QFile::encodeName(data);
    QCOMPARE(::chmod(p.constData(), mode), 0);
    struct stat st {};
    QCOMPARE(::stat(p.constData(), &st), 0);
    const uid_t owner = otherOwner ? 65534 : st.st_uid;
    const gid_t group = otherOwner ? 65534 : st.st_gid;
    QCOMPARE(::chown(p.constData(), owner, group), 0);

    ProfileFile file(data, dir.filePath("fallback"));
    TProfile profile = file.load(online::firstStartProfile());
    QCOMPARE(file.report().trouble, ProfileTrouble::None);
    profile.Streak = 0;
    QVERIFY2(file.save(profile), qPrintable(file.errorString()));
    profile.Streak = 1;
    QVERIFY2(file.save(profile), qPrintable(file.errorString()));
    QCOMPARE(readAll(data), fromBytes(encodeProfile(profile)));
    QCOMPARE(modeOf(data), mode);
    QCOMPARE(::stat(p.constData(), &st), 0);
    QCOMPARE(st.st_uid, owner);
    QCOMPARE(st.st_gid, group);
#endif
}

// Between two saves the player (or a damaged disk) puts something else where the file was: the
// save writes nothing into it or over it, and neither does any later save.
void TestProfile::saveNeverWritesIntoWhatReplacedTheFile_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<ProfileTrouble>("trouble");
    using T = ProfileTrouble;
    QTest::newRow("made read-only") << "read-only" << T::ReadOnly;
    QTest::newRow("a folder") << "folder" << T::NotAFile;
#ifdef Q_OS_UNIX
    QTest::newRow("a link to a missing file") << "dangling" << T::BrokenLink;
    QTest::newRow("a FIFO") << "fifo" << T::NotAFile;
    QTest::newRow("a link to a FIFO") << "link to a fifo" << T::NotAFile;
    QTest::newRow("a device") << "device" << T::NotAFile;
#endif
    // Removed: that is no trouble, the record in memory is written again.
    QTest::newRow("removed") << "removed" << T::None;
}

void TestProfile::saveNeverWritesIntoWhatReplacedTheFile() {
    QFETCH(QString, how);
    QFETCH(ProfileTrouble, trouble);
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    writeAll(data, hex(kPlaying));
    ProfileFile file(data, dir.filePath("fallback"));
    TProfile p = file.load(online::firstStartProfile());
    p.Streak = 0;
    QVERIFY(file.save(p));

    if (how == QLatin1String("read-only")) {
        QVERIFY(QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    } else {
        QVERIFY(QFile::remove(data));
        if (how == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir("data"));
        } else if (how == QLatin1String("dangling")) {
            QVERIFY(QFile::link(dir.filePath("elsewhere/data"), data));
        } else if (how != QLatin1String("removed")) {
#ifdef Q_OS_UNIX
            makeOdd(how, data);
            if (QTest::currentTestFailed()) return;
#endif
        }
    }
    const QStringList before = entries(dir.path());
    const QFileInfo was(data);

    p.Streak = 1;
    const bool saved = file.save(p);
    QCOMPARE(file.report().trouble, trouble);
    if (trouble == ProfileTrouble::None) {
        QVERIFY(saved);
        QCOMPARE(readAll(data), fromBytes(encodeProfile(p)));
        return;
    }
    QVERIFY(!saved);
    QCOMPARE(file.report().file, QFileInfo(data).absoluteFilePath());
    p.Streak = 2;
    QVERIFY(!file.save(p));
    QCOMPARE(entries(dir.path()), before);
    QCOMPARE(QFileInfo(data).isSymLink(), was.isSymLink());
    QCOMPARE(QFileInfo(data).isFile(), was.isFile());
    QVERIFY(!QFileInfo::exists(dir.filePath("elsewhere")));
    if (how == QLatin1String("read-only")) {
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(readAll(data).at(12), char(0)); // the streak of the last save before
    }
}

// Links a player may have set up keep working: a symbolic link is saved through, and a save never
// writes into the other names of a hard-linked file.
void TestProfile::linksKeepWorking() {
#ifndef Q_OS_UNIX
    QSKIP("QFile::link makes a shortcut file on Windows, not a link");
#else
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("synced"));
    const QString target = dir.filePath("synced/data");
    const QString data = dir.filePath("data");
    writeAll(target, hex(kPlaying));
    QVERIFY(QFile::link(target, data));
    ProfileFile file(data, dir.filePath("fallback"));
    TProfile p = file.load(online::firstStartProfile());
    QCOMPARE(fromBytes(encodeProfile(p)), hex(kPlaying));
    QCOMPARE(file.report().trouble, ProfileTrouble::None);
    p.Streak = 0;
    QVERIFY(file.save(p));
    QVERIFY(QFileInfo(data).isSymLink());
    QCOMPARE(readAll(target), fromBytes(encodeProfile(p)));

    const QString hard = dir.filePath("hard");
    const QString other = dir.filePath("other-name");
    writeAll(hard, hex(kPlaying));
    QCOMPARE(::link(QFile::encodeName(hard).constData(), QFile::encodeName(other).constData()), 0);
    ProfileFile linked(hard, dir.filePath("fallback"));
    TProfile q = linked.load(online::firstStartProfile());
    q.Streak = 0;
    QVERIFY(linked.save(q));
    QCOMPARE(readAll(hard), fromBytes(encodeProfile(q)));
    QCOMPARE(readAll(other), hex(kPlaying));
#endif
}

void TestProfile::loaderFuzz() {
    QRandomGenerator rng(20240417);
    const TProfile first = online::firstStartProfile();
    auto check = [&](const QByteArray& content, const TProfile& p) {
        QVERIFY(p.Level >= 1 && p.Level <= 5);
        QVERIFY(profileNameBytes(p).size() <= 24);
        QCOMPARE(profileNameBytes(p).size(), std::min<int>(p.NameLen, 24));
        if (content.size() < kProfileBytes) {
            QCOMPARE(p, first);
            return;
        }
        // Everything but Level is taken as it stands.
        QByteArray expected = content.left(kProfileBytes);
        QByteArray got = fromBytes(encodeProfile(p));
        expected.remove(4, 4);
        got.remove(4, 4);
        QCOMPARE(got, expected);
    };

    for (int round = 0; round < 200000; ++round) {
        QByteArray content(int(rng.bounded(101)), Qt::Uninitialized);
        for (char& c : content)
            c = char(rng.bounded(256));
        check(content, profileFromFileContent(content, first));
        if (QTest::currentTestFailed()) return;
    }

    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    for (int round = 0; round < 2000; ++round) {
        QByteArray content(int(rng.bounded(101)), Qt::Uninitialized);
        for (char& c : content)
            c = char(rng.bounded(256));
        writeAll(data, content);
        ProfileFile file(data, dir.filePath("fallback"));
        check(content, file.load(first));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(file.report().trouble, ProfileTrouble::None);
        if (!file.report().keptAs.isEmpty()) {
            QCOMPARE(readAll(file.report().keptAs), content);
            QVERIFY(QFile::remove(file.report().keptAs));
        }
    }
}

void TestProfile::checkValuesSpread() {
    const TProfile first = online::firstStartProfile();
    QCOMPARE(first.Abc1, online::checkValue1(1, -1));
    QCOMPARE(first.Abc2, online::checkValue2(-1));

    // Every (level, time) a player can reach gets its own first value, every time its own second.
    std::set<int32_t> seen1;
    std::set<int32_t> seen2;
    for (int32_t t = -1; t < 100000; ++t) {
        for (int32_t level = 1; level <= 5; ++level)
            seen1.insert(online::checkValue1(level, t));
        seen2.insert(online::checkValue2(t));
    }
    QCOMPARE(seen1.size(), size_t(5 * 100001));
    QCOMPARE(seen2.size(), size_t(100001));

    // One second more or less flips about half of the 32 bits.
    long flipped1 = 0;
    long flipped2 = 0;
    const int n = 10000;
    for (int32_t t = 0; t < n; ++t) {
        flipped1 += std::popcount(uint32_t(online::checkValue1(3, t) ^ online::checkValue1(3, t + 1)));
        flipped1 += std::popcount(uint32_t(online::checkValue1(3, t) ^ online::checkValue1(4, t)));
        flipped2 += std::popcount(uint32_t(online::checkValue2(t) ^ online::checkValue2(t + 1)));
    }
    const double mean1 = double(flipped1) / (2 * n);
    const double mean2 = double(flipped2) / n;
    QVERIFY2(mean1 > 15 && mean1 < 17, qPrintable(QString::number(mean1)));
    QVERIFY2(mean2 > 15 && mean2 < 17, qPrintable(QString::number(mean2)));
}

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
