// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/ProfileCodec.h"
#include "game/ProfileFile.h"
#include "online/CheckValues.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace game;

class TestProfileCrash : public QObject {
    Q_OBJECT

private slots:
    void killedSaverLeavesAWholeRecord();
};

// A child saving in a tight loop is killed at random moments; each time "data" must still be one
// whole record the child wrote, never a torn, empty or mixed one, and never older than before.
void TestProfileCrash::killedSaverLeavesAWholeRecord() {
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    TProfile start = online::firstStartProfile();
    start.MinTime = 0;
    QVERIFY(ProfileFile(data, dir.filePath("unused")).save(start));

    QRandomGenerator rng(QRandomGenerator::global()->generate());
    const int kills = 250;
    int32_t last = 0;
    int startsRefused = 0;
    for (int k = 0; k < kills; ++k) {
        QProcess saver;
        // Wine has been seen to refuse, once in a few thousand, to create a process at all. Such a
        // start is tried again, twice at most; it says nothing about the file, which only a saver
        // that ran can touch. A saver that started and then failed is never given another go.
        bool started = false;
        for (int attempt = 0;; ++attempt) {
            saver.start(QStringLiteral(PROFILE_SAVER), {data});
            started = saver.waitForStarted();
            if (started || saver.error() != QProcess::FailedToStart || attempt == 2) break;
            qWarning("the system did not start the saver (%s); starting it again", qPrintable(saver.errorString()));
            ++startsRefused;
        }
        QVERIFY2(started, qPrintable(saver.errorString()));
        QVERIFY2(saver.waitForReadyRead(30000), "the saver never reported its first save");
        QThread::usleep(rng.bounded(3000u)); // a random moment inside the loop of saves
        saver.kill();
        QVERIFY(saver.waitForFinished(30000));

        QFile f(data);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        QCOMPARE(raw.size(), kProfileBytes);
        ProfileBytes bytes;
        std::copy_n(raw.constData(), kProfileBytes, reinterpret_cast<char*>(bytes.data()));
        const TProfile p = decodeProfile(bytes);
        QVERIFY2(p.MinTime >= last, "an older record came back");
        QVERIFY(p.MinTime > 0);
        QCOMPARE(p.Streak, p.MinTime);
        QCOMPARE(p.Level, 1 + p.MinTime % 5);
        QCOMPARE(p.Abc1, online::checkValue1(p.Level, p.MinTime));
        QCOMPARE(p.Abc2, online::checkValue2(p.MinTime));
        QCOMPARE(p.UID, p.MinTime % 10000);
        QCOMPARE(profileNameBytes(p), QByteArray("saver"));
        QCOMPARE(raw.right(3), QByteArray::fromHex("a55ac3"));
        last = p.MinTime;
    }
    const QStringList leftovers =
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("data."));
    qInfo("%d kills, %d saves, %d temporary files left by killed saves, %d starts refused", kills, int(last),
          int(leftovers.size()), startsRefused);
}

QTEST_GUILESS_MAIN(TestProfileCrash)
#include "tst_profile_crash.moc"
