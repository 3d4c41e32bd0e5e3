// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerKit.h"

#include "codec/Gbk.h"
#include "online/CheckValues.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The server's startup line; group 1 is the port it bound. Both start paths match it against all
// output gathered so far, so a line split across several reads still matches once its last part
// arrives. The static local compiles the pattern only once.
const QRegularExpression& listeningLine() {
    static const QRegularExpression listening(R"(listening on http://127\.0\.0\.1:(\d+)/)");
    return listening;
}

#ifdef Q_OS_WIN
// Wine's own path conversions; present only under Wine, so they also tell that it runs there.
using PathCall = char* (*)(const void*);
// Looks up an export of kernel32 by name and returns null when it is absent. GetProcAddress's
// function-pointer result is cast through void* to the one-argument PathCall signature.
PathCall wineCall(const char* name) {
    return reinterpret_cast<PathCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}
bool underWine() {
    return wineCall("wine_get_unix_file_name") != nullptr;
}
// Only meaningful under Wine, since the looked-up function is called without a null check. It
// turns a Windows path into the host's path, or an empty string when Wine cannot map it. The
// returned buffer is copied into a QString before it is freed from the process heap.
QString unixPath(const QString& windowsPath) {
    const std::wstring path = QDir::toNativeSeparators(windowsPath).toStdWString();
    char* unix = wineCall("wine_get_unix_file_name")(path.c_str());
    if (!unix) return {};
    const QString result = QString::fromUtf8(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}
// The reverse direction: it takes the host path as UTF-8 bytes and gets wide characters back.
QString windowsPath(const QString& unixPath) {
    auto* dos = reinterpret_cast<wchar_t*>(wineCall("wine_get_dos_file_name")(unixPath.toUtf8().constData()));
    if (!dos) return {};
    const QString result = QString::fromWCharArray(dos);
    HeapFree(GetProcessHeap(), 0, dos);
    return result;
}
#endif

} // namespace

// Port 0 in the listen address lets the system pick a free port, which is learned only from the
// server's listening line. Under Wine, a binary without .exe runs on the host, and a launcher
// cannot be combined with that.
bool ServerProcess::start(const QString& db, const QStringList& extraArgs, QString* error,
                          const QStringList& launcher) {
    const QString bin = qEnvironmentVariable("SORVIKA_SERVER_BIN");
    const QStringList args = QStringList{"--listen", "127.0.0.1:0", "--db", db} + extraArgs;
#ifdef Q_OS_WIN
    if (underWine() && !bin.endsWith(".exe", Qt::CaseInsensitive)) {
        Q_ASSERT(launcher.isEmpty());
        return startOnHost(bin, args, error);
    }
#endif
    // Separate channels keep stderr out of the stdout text searched for the listening line; stderr
    // is read only for the error message.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    if (launcher.isEmpty())
        process_.start(bin, args);
    else
        process_.start(launcher.first(), launcher.mid(1) + QStringList{bin} + args);
    if (!process_.waitForStarted(5000)) {
        *error = "cannot start " + bin + ": " + process_.errorString();
        return false;
    }
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        // The 200 ms cap on each wait makes the deadline and the running state get rechecked.
        // Output goes into output_ so that waitForOutput later still sees the startup text.
        process_.waitForReadyRead(200);
        output_ += process_.readAllStandardOutput();
        const auto m = listeningLine().match(QString::fromUtf8(output_));
        if (m.hasMatch()) {
            port_ = quint16(m.captured(1).toUInt());
            return true;
        }
    }
    // A server that exited or never announced itself gets a short chance to finish, so the error
    // can carry all of its stdout and stderr.
    process_.waitForFinished(1000);
    *error = "server did not come up: " +
             QString::fromUtf8(output_ + process_.readAllStandardOutput() + process_.readAllStandardError());
    return false;
}

// Under Wine the server is the build machine's (Linux) program. Wine starts a Unix program but hands
// it neither the test's pipes nor a process handle that waits for it or stops it: so it runs through
// the host's shell, with its output in a file and its process id in another, and is stopped with
// kill. Windows paths among its arguments (the database file) become the host's paths, and
// `timeout` ends a server whose test died before it could stop it.
bool ServerProcess::startOnHost(const QString& bin, QStringList args, QString* error) {
#ifdef Q_OS_WIN
    // A non-null hostFiles_ is what readOutput, stop and killHard test to pick host mode.
    hostFiles_ = std::make_unique<QTemporaryDir>();
    // An optional prefix such as "name:" followed by a drive path. The path part is converted and
    // the prefix kept. "C:/x" alone matches with no prefix, because backtracking leaves group 1
    // empty.
    static const QRegularExpression windowsFile(R"(^(\w+:)?([A-Za-z]:[/\\].*)$)");
    for (QString& arg : args) {
        if (const auto m = windowsFile.match(arg); m.hasMatch()) arg = m.captured(1) + unixPath(m.captured(2));
    }
    const QString output = unixPath(hostFiles_->filePath("output"));
    const QString pid = unixPath(hostFiles_->filePath("pid"));
    // The shell writes its own pid, then exec replaces it with timeout in the same process, so the
    // pid file names timeout. "$0" is bin, the first argument after the script. timeout ends the
    // server after 900 s, and sends KILL 5 s later if it is still alive.
    const QString script = "echo $$ > '" + pid + "' && exec timeout -k 5 900 \"$0\" \"$@\" > '" + output + "' 2>&1";
    if (!QProcess::startDetached(windowsPath("/bin/sh"), QStringList{"-c", script, bin} + args)) {
        *error = "cannot start the host's shell for " + bin;
        return false;
    }
    QDeadlineTimer deadline(20000);
    // The match is tested before liveness, so text printed just before the server exited is still
    // seen. A server that has ended breaks the loop only after that last read.
    while (!deadline.hasExpired()) {
        const bool running = readOutput();
        if (const auto m = listeningLine().match(QString::fromUtf8(output_)); m.hasMatch()) {
            port_ = quint16(m.captured(1).toUInt());
            return true;
        }
        if (!running) break;
        QThread::msleep(50);
    }
    *error = "server did not come up on the host: " + QString::fromUtf8(output_);
    return false;
#else
    Q_UNUSED(bin);
    Q_UNUSED(args);
    *error = "only a Windows test under Wine runs the host's server";
    return false;
#endif
}

// In host mode the whole file is reread and replaces output_, because the file only grows.
// Liveness on the host is whether /proc/<pid> exists, and it is assumed true until the pid file
// has content.
bool ServerProcess::readOutput() {
    if (!hostFiles_) {
        output_ += process_.readAllStandardOutput();
        return process_.state() == QProcess::Running;
    }
#ifdef Q_OS_WIN
    if (QFile f(hostFiles_->filePath("output")); f.open(QIODevice::ReadOnly)) output_ = f.readAll();
    if (hostPid_.isEmpty()) {
        if (QFile f(hostFiles_->filePath("pid")); f.open(QIODevice::ReadOnly)) hostPid_ = QString::fromLatin1(f.readAll().trimmed());
        if (hostPid_.isEmpty()) return true; // the shell has not written it yet
    }
    return QFileInfo::exists(windowsPath("/proc/" + hostPid_));
#else
    return false;
#endif
}

// Does nothing until the pid is known. kill runs detached with an argument such as "-TERM".
void ServerProcess::signalHost(const char* signal) {
#ifdef Q_OS_WIN
    if (!hostPid_.isEmpty())
        QProcess::startDetached(windowsPath("/bin/kill"), {QStringLiteral("-%1").arg(signal), hostPid_});
#else
    Q_UNUSED(signal);
#endif
}

// Returns all output, not only what is new. The loop ends when the text is found, the deadline
// passes, or the server has ended.
QByteArray ServerProcess::waitForOutput(QByteArrayView text, int ms) {
    QDeadlineTimer deadline(ms);
    bool running = readOutput();
    while (!output_.contains(text) && !deadline.hasExpired() && running) {
        if (hostFiles_) QThread::msleep(50);
        else process_.waitForReadyRead(100);
        running = readOutput();
    }
    return output_;
}

// In host mode, TERM is followed by up to 10 s of polling and then KILL. Resetting hostFiles_
// deletes the temporary folder and returns the object to pipe mode. The destructor calls this, so
// a never-started object simply returns at the NotRunning check.
void ServerProcess::stop() {
    if (hostFiles_) {
        QDeadlineTimer deadline(10000);
        signalHost("TERM");
        while (readOutput() && !deadline.hasExpired())
            QThread::msleep(50);
        if (readOutput()) signalHost("KILL");
        hostFiles_.reset();
        hostPid_.clear();
        return;
    }
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

// Keeps hostFiles_, so the output of a killed host server stays readable through waitForOutput.
void ServerProcess::killHard() {
    if (hostFiles_) {
        signalHost("KILL");
        QDeadlineTimer deadline(5000);
        while (readOutput() && !deadline.hasExpired())
            QThread::msleep(50);
        return;
    }
    process_.kill();
    process_.waitForFinished(5000);
}

// Reads the script's stdout line by line, keeping a partial line until its newline arrives. "farm:
// instance PORT PID LOG…" records one instance; the log path is rejoined because it may contain
// spaces. "farm: ready URL" yields nginx's port, and a URL with no port gives 0 and so false. 19
// is the length of the "farm: unavailable: " prefix.
bool Farm::start(const QString& folder, int instances, const QString& db, const QStringList& serverArgs,
                 QString* error, bool* unavailable) {
    *unavailable = false;
    script_.setProcessChannelMode(QProcess::SeparateChannels);
    script_.start(QStringLiteral(SORVIKA_FARM_SCRIPT),
                  QStringList{folder, QString::number(instances), db} + serverArgs);
    QByteArray output;
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        script_.waitForReadyRead(200);
        output += script_.readAllStandardOutput();
        while (output.contains('\n')) {
            const qsizetype end = output.indexOf('\n');
            const QString line = QString::fromUtf8(output.left(end));
            output.remove(0, end + 1);
            const QStringList words = line.split(u' ');
            if (line.startsWith("farm: instance ") && words.size() >= 5) {
                instances_.append(
                    {quint16(words[2].toUInt()), words[3].toLongLong(), words.mid(4).join(u' ')});
            } else if (line.startsWith("farm: ready ")) {
                port_ = quint16(QUrl(words.value(2)).port());
                return port_ != 0;
            } else if (line.startsWith("farm: unavailable: ")) {
                *unavailable = true;
                *error = line.mid(19);
                return false;
            }
        }
        // Checked after draining complete lines, so lines printed just before the script exited
        // are still handled.
        if (script_.state() == QProcess::NotRunning) break;
    }
    *error = "the farm did not come up: " + QString::fromUtf8(output + script_.readAllStandardError());
    return false;
}

void Farm::stop() {
    if (script_.state() == QProcess::NotRunning) return;
    script_.terminate();
    if (!script_.waitForFinished(20000)) {
        script_.kill();
        script_.waitForFinished(5000);
    }
}

// Binding first fixes the source address of the connection; an empty source lets the system choose
// one. Returns null on a bind failure or when connecting takes over 5 s.
std::unique_ptr<QTcpSocket> connectFrom(const QString& source, quint16 port) {
    auto socket = std::make_unique<QTcpSocket>();
    if (!source.isEmpty() && !socket->bind(QHostAddress(source))) return nullptr;
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!socket->waitForConnected(5000)) return nullptr;
    return socket;
}

// The body starts 4 bytes after the CRLFCRLF. With headerEnd 40 and Content-Length 5, the loop
// stops once 49 bytes are in. A reply without Content-Length counts as having an empty body.
HttpReply readReply(QTcpSocket& socket, int ms) {
    HttpReply reply;
    QByteArray data;
    QDeadlineTimer deadline(ms);
    qsizetype headerEnd = -1;
    qint64 length = -1;
    while (!deadline.hasExpired()) {
        if (headerEnd >= 0 && length >= 0 && data.size() >= headerEnd + 4 + length) break;
        // A false return is either a timeout or a disconnect. Only a lost connection stops the
        // reading early; otherwise it waits on until the deadline.
        if (!socket.waitForReadyRead(200)) {
            if (socket.state() != QAbstractSocket::ConnectedState) break;
            continue;
        }
        data += socket.readAll();
        if (headerEnd < 0 && (headerEnd = data.indexOf("\r\n\r\n")) >= 0) {
            static const QRegularExpression contentLength(R"((?i)\r\ncontent-length:\s*(\d+))");
            const auto m = contentLength.match(QString::fromLatin1(data.left(headerEnd)));
            length = m.hasMatch() ? m.captured(1).toLongLong() : 0;
        }
    }
    if (headerEnd < 0) return reply;
    reply.headers = data.left(headerEnd);
    // Characters 9 to 11 of "HTTP/1.1 200 OK" give 200.
    reply.status = reply.headers.mid(9, 3).toInt();
    reply.body = QString::fromUtf8(data.mid(headerEnd + 4, length));
    return reply;
}

namespace {

// extraRequest must be whole header lines, each ending in CRLF, because the blank line that ends
// the request comes right after it. The socket is destroyed once the reply has been read.
HttpReply get(const QString& source, quint16 port, const QByteArray& target, const QByteArray& extraRequest) {
    const auto socket = connectFrom(source, port);
    if (!socket) return {};
    socket->write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraRequest + "\r\n");
    return readReply(*socket);
}

} // namespace

HttpReply httpGet(quint16 port, const QByteArray& target, const QByteArray& extraRequest) {
    return get({}, port, target, extraRequest);
}

HttpReply httpGetFrom(const QString& source, quint16 port, const QByteArray& target) {
    return get(source, port, target, {});
}

// Unreserved ASCII stays as it is and every other byte becomes %XX, so each byte of a two-byte GBK
// character gets its own escape.
QByteArray encodeName(const QByteArray& gbkBytes) {
    return gbkBytes.toPercentEncoding();
}

// qFatal ends the whole test run rather than returning an empty name.
QByteArray gbk(const QString& text) {
    const std::optional<QByteArray> bytes = codec::toGbk(text);
    if (!bytes) qFatal("a test name has no GBK form: %s", qUtf8Printable(text));
    return *bytes;
}

// For uid 3, abc3 = 3 × 7919 = 23757, and 23757 mod 10000 = 3757.
QByteArray uploadTarget(const QByteArray& gbkName, int uid, int level, int minTime) {
    return "/revdata.php?nam=" + encodeName(gbkName) + "&UID=" + QByteArray::number(uid) +
           "&level=" + QByteArray::number(level) + "&mintime=" + QByteArray::number(minTime) +
           "&abc1=" + QByteArray::number(online::checkValue1(level, minTime)) +
           "&abc2=" + QByteArray::number(online::checkValue2(minTime)) +
           "&abc3=" + QByteArray::number((uid * 7919) % 10000);
}
