// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/DiskEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <io.h>
#include <qt_windows.h>
#endif

namespace game::disk {

#ifdef Q_OS_UNIX

namespace {

Kind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return Kind::Regular;
    if (S_ISDIR(mode)) return Kind::Directory;
    if (S_ISFIFO(mode)) return Kind::Fifo;
    if (S_ISCHR(mode)) return Kind::CharDevice;
    if (S_ISBLK(mode)) return Kind::BlockDevice;
    if (S_ISSOCK(mode)) return Kind::Socket;
    return Kind::OtherSpecial;
}

} // namespace

Entry examine(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    Entry e;
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        const int err = errno;
        struct stat link {};
        if (err == ENOENT && ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
            e.kind = Kind::BrokenLink;
            e.linkTarget = QFileInfo(path).symLinkTarget();
        } else if (err == ENOENT || err == ENOTDIR) {
            e.kind = Kind::Missing;
        } else {
            e.kind = Kind::Unknown;
            e.error = qt_error_string(err);
        }
        return e;
    }
    e.kind = kindOf(st.st_mode);
    if (e.kind != Kind::Regular) return e;
    e.mode = st.st_mode & 0777;
    e.uid = st.st_uid;
    e.gid = st.st_gid;
    e.readOnly = !(st.st_mode & S_IWUSR) || ::access(native.constData(), W_OK) != 0;
    return e;
}

QByteArray readHead(const QString& path, int max, QString* error) {
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is then refused below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = qt_error_string(errno);
        return {};
    }
    QByteArray head;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *error = qt_error_string(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *error = QStringLiteral("not a regular file");
    } else {
        head.resize(max);
        qsizetype got = 0;
        while (got < max) {
            const ssize_t n = ::read(fd, head.data() + got, size_t(max - got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *error = qt_error_string(errno);
                break;
            }
            if (n == 0) break;
            got += n;
        }
        head.truncate(error->isEmpty() ? got : 0);
    }
    ::close(fd);
    return head;
}

bool keepOwnerAndMode(QSaveFile& file, const Entry& replaced, QString* error) {
    const int fd = file.handle();
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return true; // nothing to compare against; the save goes on
    // Only an administrator's save makes a file of another owner; given back, the player can
    // still write it next time.
    if ((st.st_uid != replaced.uid || st.st_gid != replaced.gid) && ::geteuid() == 0 &&
        ::fchown(fd, replaced.uid, replaced.gid) != 0) {
        *error = QStringLiteral("cannot give the file back to its owner: %1").arg(qt_error_string(errno));
        return false;
    }
    // A file system without permission bits refuses this; the file then has its default mode,
    // as any new file there does.
    if ((st.st_mode & 07777) != replaced.mode) (void)::fchmod(fd, replaced.mode);
    return true;
}

#else // Windows: no FIFOs, devices or sockets stand in a folder; links and the read-only
      // attribute are what Qt reports.

Entry examine(const QString& path) {
    const QFileInfo info(path);
    Entry e;
    if (!info.exists()) {
        if (info.isSymbolicLink()) {
            e.kind = Kind::BrokenLink;
            e.linkTarget = info.symLinkTarget();
        }
        return e;
    }
    if (info.isDir()) {
        e.kind = Kind::Directory;
    } else if (!info.isFile()) {
        e.kind = Kind::OtherSpecial;
    } else {
        e.kind = Kind::Regular;
        e.readOnly = !info.isWritable();
    }
    return e;
}

QByteArray readHead(const QString& path, int max, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return {};
    }
    const QByteArray head = f.read(max);
    if (f.error() != QFileDevice::NoError) {
        *error = f.errorString();
        return {};
    }
    return head;
}

bool keepOwnerAndMode(QSaveFile&, const Entry&, QString*) {
    return true; // QSaveFile carries the attributes over
}

#endif

#ifdef Q_OS_WIN
namespace {
// qt_error_string() reads C library error numbers; the system's own codes need the system's words.
QString windowsErrorText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    const QString words = length ? QString::fromWCharArray(text, int(length)).trimmed()
                                 : QStringLiteral("system error %1").arg(code);
    ::LocalFree(text);
    return words;
}
} // namespace
#endif

bool writeWhole(QFileDevice& file, QByteArrayView bytes, QString* error) {
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    const int fd = file.handle();
    if (fd < 0) return true; // nothing to sync through; the flush went to the system
#ifdef Q_OS_UNIX
    // A file system that keeps no data to sync (a pipe, some special files) answers EINVAL.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        *error = qt_error_string(errno);
        return false;
    }
#else
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE && !::FlushFileBuffers(handle)) {
        *error = windowsErrorText(::GetLastError());
        return false;
    }
#endif
    return true;
}

Created createNew(const QString& path, const QByteArray& bytes, const QDateTime& modified, QString* error) {
    // Claim the name first: an exclusive create fails on anything already there, a link included,
    // so no other file is ever written through or replaced.
    QFile claim(path);
    if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QFileInfo there(path);
        if (there.exists() || there.isSymLink()) return Created::NameTaken;
        *error = claim.errorString();
        return Created::Failed;
    }
    claim.close();
    // Then fill it through a synced temporary file, so that it is whole on the disk before the
    // caller writes anything else.
    QSaveFile f(path);
    QString why;
    bool ok = f.open(QIODevice::WriteOnly) && writeWhole(f, bytes, &why);
    if (ok && modified.isValid()) f.setFileTime(modified, QFileDevice::FileModificationTime);
    ok = ok && f.commit();
    if (!ok) {
        *error = why.isEmpty() ? f.errorString() : why;
        f.cancelWriting();
        QFile::remove(path); // the empty file claimed above, nothing else
        return Created::Failed;
    }
    return Created::Yes;
}

} // namespace game::disk
