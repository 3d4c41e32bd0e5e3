// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "game/DiskEntry.h"
#include "game/ProfileStore.h"

#include <QString>

class QSaveFile;

namespace game {

// The file "data" that holds the profile. It normally lives at dataPath (beside the executable);
// when that folder cannot be written (an installed program) it lives in fallbackDir instead, and
// its first use there starts from the file at dataPath if one exists.
//
// The file is the player's only store, so nothing here ever destroys one: a file shorter than a
// record is kept aside before the fresh record replaces it, and anything that cannot be read
// whole, is not a regular file or was made read-only is left as it is for the whole run.
class ProfileFile : public ProfileStore {
public:
    // fallbackDir empty -> the user's application data folder (QStandardPaths::AppDataLocation).
    explicit ProfileFile(QString dataPath, QString fallbackDir = {});

    // The first 56 bytes of the file (bytes beyond them are ignored); Level is pulled into 1..5.
    // - missing or empty: firstStart (an empty file holds no record to keep);
    // - 1..55 bytes: firstStart, after the file was copied beside the file in use as
    //   "data.incomplete-<yyyyMMdd-HHmmss>[-n]" (report().keptAs); when that copy cannot be made,
    //   IncompleteNotKept;
    // - read-only: its record, with ReadOnly;
    // - any other trouble: firstStart with that trouble.
    // Nothing is written but the copy of an incomplete file.
    TProfile load(const TProfile& firstStart) override;
    const ProfileReport& report() const override { return report_; }
    // What the file holds is not in play, and must never be replaced: every trouble but ReadOnly.
    bool unreadable() const {
        return report_.trouble != ProfileTrouble::None && report_.trouble != ProfileTrouble::ReadOnly;
    }
    // Writes the whole record through a temporary file renamed over "data", so an interrupted save
    // leaves the old or the new record; the file keeps its permissions and owner. The rename comes
    // only once every byte is on the disk: a full disk leaves the old record as it was. False when
    // it fails or after any trouble; errorString() tells why, as "<file>: <the system's words>". A
    // failed write is no trouble: the next save tries again. A save that finds the file turned
    // read-only or into something else than a file writes nothing, now or later, and reports
    // that trouble.
    bool save(const TProfile& profile) override;
    QString errorString() const override { return error_; }
    // The path actually in use; the folder is probed on the first call of load, save or path.
    QString path() const;

    // True when a file can be created in dir (a probe file is made and removed at once). Permission
    // bits alone would not tell: an administrator passes them, an ACL or a read-only mount may not.
    static bool canCreateFilesIn(const QString& dir);

protected:
    virtual bool folderWritable(const QString& dir) const { return canCreateFilesIn(dir); }
    // Up to the first 56 bytes of the regular file at path; one that cannot be opened or read
    // gives nothing and sets *error to the reason.
    virtual QByteArray readHead(const QString& path, QString* error) const;
    // Puts the record into the open temporary file and onto the disk (disk::writeWhole); false with
    // *error when it is not all there, and then the temporary file is dropped.
    virtual bool writeRecord(QSaveFile& file, QByteArrayView bytes, QString* error);

private:
    void resolve() const;
    // Sets the trouble for file, with errorString() as "<file>: <detail>".
    void refuse(ProfileTrouble trouble, const QString& file, const disk::Entry& entry, const QString& detail);
    // Refuses file for what examine() found there; false when it is a file or nothing. A read-only
    // file counts only when a save would write it.
    bool refuseOdd(const QString& file, const disk::Entry& entry, bool willWrite);
    void keepIncompleteAside(const QString& source, const QByteArray& head);

    QString dataPath_;
    QString fallbackDir_;
    mutable QString inUse_; // empty until resolved
    QString error_;
    ProfileReport report_;
};

} // namespace game
