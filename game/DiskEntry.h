// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

class QFileDevice;
class QSaveFile;

// The few things the profile needs to know about a path, asked of the system directly: what
// stands there (without opening it), its bytes (without ever waiting on a pipe or a device), a new
// file that never replaces another, and a rewritten file that keeps its owner and mode.
namespace game::disk {

enum class Kind {
    Missing, // nothing there (nor a link)
    Regular, // a file, or a link to one
    Directory,
    Fifo,
    CharDevice,
    BlockDevice,
    Socket,
    OtherSpecial,
    BrokenLink, // a link whose target is not there
    Unknown,    // it could not be looked at (a link loop, a folder that cannot be searched, a disk error)
};

struct Entry {
    Kind kind = Kind::Missing;
    // Regular: the owner's write permission is off (the read-only attribute on Windows), or this
    // user may not write it. The bit counts, not access(): an administrator passes access() for
    // a file its player made read-only.
    bool readOnly = false;
    QString linkTarget; // BrokenLink: where the link points
    QString error;      // Unknown: why
    // Regular, Unix: permission bits and owner, kept by a rewrite.
    unsigned mode = 0;
    unsigned uid = 0;
    unsigned gid = 0;
};

// Follows links; never opens the path.
Entry examine(const QString& path);

// At most max bytes from the start of the regular file at path. It is opened so that nothing can
// make it wait (a FIFO or a device swapped in after examine() is refused, not read). On failure
// the result is empty and *error says why.
QByteArray readHead(const QString& path, int max, QString* error);

enum class Created { Yes, NameTaken, Failed };
// A new file at path holding bytes, on the disk before this returns, with its modification time
// set to modified. Whatever is at path already (a file, a link, anything) is left alone:
// NameTaken. Failed sets *error.
Created createNew(const QString& path, const QByteArray& bytes, const QDateTime& modified, QString* error);

// Writes bytes into the open file and gets them onto the disk: the write, the flush of Qt's buffer
// and the system's sync must each succeed. A full disk can fail any of them, and a rename must
// never follow one that failed: QSaveFile::commit (Qt 6.4) renames even when its own final flush
// fails, leaving an empty or cut file in place of a whole one. False with *error, the system's
// words, otherwise.
bool writeWhole(QFileDevice& file, QByteArrayView bytes, QString* error);

// Gives the open temporary file of a save the permission bits and owner of the file it replaces,
// so that a rewrite by another user (an administrator) leaves the file as its player had it.
// False, with *error, only when the owner could not be given back.
bool keepOwnerAndMode(QSaveFile& file, const Entry& replaced, QString* error);

} // namespace game::disk
