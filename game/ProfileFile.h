#pragma once

#include "game/TProfile.h"

#include <QString>

namespace game {

// The file "data" that holds the profile. It normally lives at dataPath (beside the executable);
// when that folder cannot be written (an installed program) it lives in fallbackDir instead, and
// its first use there starts from the file at dataPath if one exists.
class ProfileFile {
public:
    // fallbackDir empty -> the user's application data folder (QStandardPaths::AppDataLocation).
    explicit ProfileFile(QString dataPath, QString fallbackDir = {});
    virtual ~ProfileFile() = default;

    // The first 56 bytes of the file; a missing or short file gives firstStart. Level is pulled
    // into 1..5. Nothing is written.
    // A file that is there but cannot be read (no permission, locked, a disk error) gives
    // firstStart too, but then the file is unreadable(): errorString() names it and says why, and
    // no later save of this object writes anything, so the record that could not be read is
    // never replaced by a fresh one.
    TProfile load(const TProfile& firstStart);
    bool unreadable() const { return m_unreadable; }
    // Writes the whole record through a temporary file renamed over "data", so an interrupted save
    // leaves the old or the new record. False when it fails or the file is unreadable();
    // errorString() tells why.
    bool save(const TProfile& profile);
    QString errorString() const { return m_error; }
    // The path actually in use; the folder is probed on the first call of load, save or path.
    QString path() const;

    // True when a file can be created in dir (a probe file is made and removed at once). Permission
    // bits alone would not tell: an administrator passes them, an ACL or a read-only mount may not.
    static bool canCreateFilesIn(const QString& dir);

protected:
    virtual bool folderWritable(const QString& dir) const { return canCreateFilesIn(dir); }
    // Up to the first 56 bytes of the file at path. A missing file gives nothing; one that is
    // there but cannot be opened or read gives nothing and sets *error to the reason.
    virtual QByteArray readHead(const QString& path, QString* error) const;

private:
    void resolve() const;

    QString m_dataPath;
    QString m_fallbackDir;
    mutable QString m_inUse; // empty until resolved
    QString m_error;
    bool m_unreadable = false;
};

} // namespace game
