// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/ProfileFile.h"

#include "game/ProfileCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace game {
namespace {

QString inTheWay(disk::Kind kind) {
    switch (kind) {
    case disk::Kind::Directory:
        return QStringLiteral("a directory is in the way of the file");
    case disk::Kind::Fifo:
        return QStringLiteral("a FIFO (named pipe) is in the way of the file");
    case disk::Kind::CharDevice:
        return QStringLiteral("a character device is in the way of the file");
    case disk::Kind::BlockDevice:
        return QStringLiteral("a block device is in the way of the file");
    case disk::Kind::Socket:
        return QStringLiteral("a socket is in the way of the file");
    default:
        return QStringLiteral("something that is not a regular file is in the way of the file");
    }
}

// Local time to the second, in ASCII digits whatever the locale: the name of a kept file says
// when it was kept.
QString stamp(const QDateTime& t) {
    const QDate d = t.date();
    const QTime h = t.time();
    return QString::asprintf("%04d%02d%02d-%02d%02d%02d", d.year(), d.month(), d.day(), h.hour(), h.minute(),
                             h.second());
}

} // namespace

ProfileFile::ProfileFile(QString dataPath, QString fallbackDir)
    : dataPath_(std::move(dataPath)), fallbackDir_(std::move(fallbackDir)) {}

bool ProfileFile::canCreateFilesIn(const QString& dir) {
    if (!QFileInfo(dir).isDir()) return false;
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".probe-XXXXXX")));
    return probe.open(); // removed again when probe goes out of scope
}

void ProfileFile::resolve() const {
    if (!inUse_.isEmpty()) return;
    const QFileInfo primary(dataPath_);
    if (folderWritable(primary.absolutePath())) {
        inUse_ = primary.absoluteFilePath();
        return;
    }
    QString dir = fallbackDir_;
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    inUse_ = QDir(dir).absoluteFilePath(primary.fileName());
}

QString ProfileFile::path() const {
    resolve();
    return inUse_;
}

void ProfileFile::refuse(ProfileTrouble trouble, const QString& file, const disk::Entry& entry,
                         const QString& detail) {
    report_.trouble = trouble;
    report_.file = file;
    report_.kind = entry.kind;
    report_.linkTarget = entry.linkTarget;
    report_.reason = detail;
    error_ = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), detail);
}

bool ProfileFile::refuseOdd(const QString& file, const disk::Entry& entry, bool willWrite) {
    switch (entry.kind) {
    case disk::Kind::Missing:
        return false;
    case disk::Kind::Regular:
        if (!willWrite || !entry.readOnly) return false;
        refuse(ProfileTrouble::ReadOnly, file, entry, QStringLiteral("the file is read-only"));
        return true;
    case disk::Kind::BrokenLink:
        refuse(ProfileTrouble::BrokenLink, file, entry,
               QStringLiteral("a link to %1, which is not there")
                   .arg(QDir::toNativeSeparators(entry.linkTarget)));
        return true;
    case disk::Kind::Unknown:
        refuse(ProfileTrouble::Unreadable, file, entry, entry.error);
        return true;
    default:
        refuse(ProfileTrouble::NotAFile, file, entry, inTheWay(entry.kind));
        return true;
    }
}

TProfile ProfileFile::load(const TProfile& firstStart) {
    resolve();
    report_ = {};
    error_.clear();
    QString source = inUse_;
    disk::Entry entry = disk::examine(source);
    const QString primary = QFileInfo(dataPath_).absoluteFilePath();
    if (source != primary && entry.kind == disk::Kind::Missing) {
        // First use of the fallback folder: carry the player's state over.
        source = primary;
        entry = disk::examine(source);
    }
    // A read-only file is still read; it matters only for the file that saves would write.
    if (refuseOdd(source, entry, source == inUse_) && report_.trouble != ProfileTrouble::ReadOnly)
        return firstStart;
    if (entry.kind == disk::Kind::Missing) return firstStart;

    QString why;
    const QByteArray head = readHead(source, &why);
    if (!why.isEmpty()) {
        refuse(ProfileTrouble::Unreadable, source, entry, why);
        return firstStart;
    }
    if (!head.isEmpty() && head.size() < kProfileBytes && report_.trouble == ProfileTrouble::None)
        keepIncompleteAside(source, head);
    return profileFromFileContent(head, firstStart);
}

QByteArray ProfileFile::readHead(const QString& path, QString* error) const {
    return disk::readHead(path, kProfileBytes, error);
}

// The copy goes beside the file in use, where the fresh record will be, under a name no later
// start reuses; only once it is on the disk may the fresh record replace the file.
void ProfileFile::keepIncompleteAside(const QString& source, const QByteArray& head) {
    report_.incompleteBytes = int(head.size());
    const QFileInfo inUse(inUse_);
    QString why = QStringLiteral("cannot create the folder");
    if (QDir().mkpath(inUse.absolutePath())) {
        const QString base = inUse.absoluteDir().filePath(inUse.fileName() + QStringLiteral(".incomplete-") +
                                                          stamp(QDateTime::currentDateTime()));
        const QDateTime modified = QFileInfo(source).lastModified();
        for (int n = 1; n <= 1000; ++n) {
            const QString name = n == 1 ? base : base + QStringLiteral("-%1").arg(n);
            const disk::Created made = disk::createNew(name, head, modified, &why);
            if (made == disk::Created::Yes) {
                report_.file = source;
                report_.keptAs = name;
                return;
            }
            if (made == disk::Created::Failed) break;
            why = QStringLiteral("every name for the copy is taken");
        }
    }
    disk::Entry entry;
    entry.kind = disk::Kind::Regular;
    refuse(ProfileTrouble::IncompleteNotKept, source, entry,
           QStringLiteral("%1 bytes, not a whole record, and no copy could be kept: %2")
               .arg(head.size())
               .arg(why));
    report_.reason = why; // the box words the rest itself
}

bool ProfileFile::save(const TProfile& profile) {
    resolve();
    if (report_.trouble != ProfileTrouble::None) return false; // errorString() still says why
    error_.clear();
    const QString dir = QFileInfo(inUse_).absolutePath();
    if (!QDir().mkpath(dir)) {
        error_ = QStringLiteral("%1: cannot create the folder").arg(QDir::toNativeSeparators(dir));
        return false;
    }
    // Looked at again: the player may have changed the file since the start, and a save must
    // never follow a link into a device or replace something that is not a file.
    const disk::Entry now = disk::examine(inUse_);
    if (refuseOdd(inUse_, now, true)) return false;

    const ProfileBytes bytes = encodeProfile(profile);
    QSaveFile f(inUse_);
    QString why;
    bool ok = f.open(QIODevice::WriteOnly);
    if (ok && now.kind == disk::Kind::Regular) ok = disk::keepOwnerAndMode(f, now, &why);
    ok = ok &&
         writeRecord(f, QByteArrayView(reinterpret_cast<const char*>(bytes.data()), kProfileBytes), &why) &&
         f.commit();
    if (!ok) {
        error_ = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(inUse_),
                                              why.isEmpty() ? f.errorString() : why);
        f.cancelWriting(); // the temporary file goes; "data" was never touched
    }
    return ok;
}

bool ProfileFile::writeRecord(QSaveFile& file, QByteArrayView bytes, QString* error) {
    return disk::writeWhole(file, bytes, error);
}

} // namespace game
