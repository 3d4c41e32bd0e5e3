#include "game/ProfileFile.h"

#include "game/ProfileCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace game {

ProfileFile::ProfileFile(QString dataPath, QString fallbackDir)
    : m_dataPath(std::move(dataPath)), m_fallbackDir(std::move(fallbackDir)) {}

bool ProfileFile::canCreateFilesIn(const QString& dir) {
    if (!QFileInfo(dir).isDir()) return false;
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".probe-XXXXXX")));
    return probe.open(); // removed again when probe goes out of scope
}

void ProfileFile::resolve() const {
    if (!m_inUse.isEmpty()) return;
    const QFileInfo primary(m_dataPath);
    if (folderWritable(primary.absolutePath())) {
        m_inUse = primary.absoluteFilePath();
        return;
    }
    QString dir = m_fallbackDir;
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    m_inUse = QDir(dir).absoluteFilePath(primary.fileName());
}

QString ProfileFile::path() const {
    resolve();
    return m_inUse;
}

TProfile ProfileFile::load(const TProfile& firstStart) {
    resolve();
    QString source = m_inUse;
    const QString primary = QFileInfo(m_dataPath).absoluteFilePath();
    if (source != primary && !QFileInfo::exists(source))
        source = primary; // first use of the fallback folder: carry the player's state over
    QString why;
    const QByteArray head = readHead(source, &why);
    if (!why.isEmpty()) {
        m_unreadable = true;
        m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source), why);
        return firstStart;
    }
    return profileFromFileContent(head, firstStart);
}

QByteArray ProfileFile::readHead(const QString& path, QString* error) const {
    // Said in so many words: Windows reports a folder opened as a file as "Access denied".
    if (QFileInfo(path).isDir()) {
        *error = QStringLiteral("a directory is in the way of the file");
        return {};
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // Only a file that is not there is a first start; anything else in the way is an error.
        if (QFileInfo::exists(path)) *error = f.errorString();
        return {};
    }
    const QByteArray head = f.read(kProfileBytes);
    if (f.error() != QFileDevice::NoError) {
        *error = f.errorString();
        return {};
    }
    return head;
}

bool ProfileFile::save(const TProfile& profile) {
    resolve();
    if (m_unreadable) return false; // errorString() still says why the file could not be read
    m_error.clear();
    const QString dir = QFileInfo(m_inUse).absolutePath();
    if (!QDir().mkpath(dir)) {
        m_error = QStringLiteral("%1: cannot create the folder").arg(QDir::toNativeSeparators(dir));
        return false;
    }
    const ProfileBytes bytes = encodeProfile(profile);
    QSaveFile f(m_inUse);
    const bool ok = f.open(QIODevice::WriteOnly) &&
                    f.write(reinterpret_cast<const char*>(bytes.data()), kProfileBytes) == kProfileBytes &&
                    f.commit();
    if (!ok) m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_inUse), f.errorString());
    return ok;
}

} // namespace game
