// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real full file system for a test. The test function runs again in a child process with a mount
// namespace of its own, where a small tmpfs is mounted over a fresh folder; the child fills it and
// checks what the game does there, and the parent passes or fails with the child. Nothing outside
// the child ever sees the mount, and it goes with the child. Linux only, and only as root (as CI
// runs); elsewhere the test says why it skips.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace fulldisk {

inline constexpr char kFolderVariable[] = "SORVIKA_FULL_DISK_FOLDER";

struct Run {
    enum Role {
        InChild, // folder: the small tmpfs, empty; the test goes on there
        Passed,  // the parent: the child ran the test and it passed
        Skip,    // why: the test cannot run here
        Failed,  // why, with the child's output
    };
    Role role;
    QString text;
};

// Called first by the test function, with its own name.
inline Run enter(const char* testFunction) {
#ifndef Q_OS_LINUX
    Q_UNUSED(testFunction);
    return {Run::Skip, QStringLiteral("a full file system is made in a Linux mount namespace")};
#else
    const QByteArray inside = qgetenv(kFolderVariable);
    if (!inside.isEmpty()) {
        if (::mount("tmpfs", inside.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0)
            return {Run::Failed, QStringLiteral("mount tmpfs: %1").arg(qt_error_string(errno))};
        return {Run::InChild, QString::fromLocal8Bit(inside)};
    }
    if (::geteuid() != 0)
        return {Run::Skip,
                QStringLiteral("mounting a small tmpfs in a mount namespace needs root (CI runs as root)")};
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) return {Run::Skip, QStringLiteral("unshare (util-linux) is not installed")};

    QTemporaryDir folder;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFolderVariable), folder.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(unshare, {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                          QStringLiteral("private"), QStringLiteral("--"),
                          QCoreApplication::applicationFilePath(), QString::fromLatin1(testFunction)});
    // A child that hangs must not hang the run; on a busy machine it still ends in seconds.
    if (!child.waitForFinished(120'000)) {
        child.kill();
        child.waitForFinished();
        return {Run::Failed, QStringLiteral("the child did not end within 120 s")};
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    // unshare itself refused: a container without the right to make namespaces.
    if (output.startsWith(QLatin1String("unshare:")))
        return {Run::Skip, QStringLiteral("no mount namespace here: ") + output.trimmed()};
    const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                        output.contains(QStringLiteral("PASS   : ")) &&
                        output.contains(QStringLiteral("::%1()").arg(QLatin1String(testFunction)));
    return {passed ? Run::Passed : Run::Failed, output};
#endif
}

// Fills the file system that holds folder until the system says it is full: the next byte written
// anywhere on it fails with ENOSPC. False when it never filled up.
inline bool fill(const QString& folder) {
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/filler")).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray block(4096, 'x');
    int lastError = 0;
    for (int i = 0; i < 100'000 && lastError == 0; ++i) {
        // A short write means the last page is taken; the next one fails.
        if (::write(fd, block.constData(), size_t(block.size())) < 0) lastError = errno;
    }
    ::close(fd);
    return lastError == ENOSPC;
#else
    Q_UNUSED(folder);
    return false;
#endif
}

} // namespace fulldisk
