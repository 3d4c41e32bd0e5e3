// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A server process started for the test and a tiny blocking HTTP client: what every test that talks
// to the game server needs, Qt Sql not among it (the Windows build has none; TestDb.h looks at the store).
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

struct HttpReply {
    int status = 0;
    QByteArray headers;
    QString body; // UTF-8 decoded
};

class ServerProcess {
public:
    ~ServerProcess() { stop(); }
    // Starts the server (SORVIKA_SERVER_BIN) on a free loopback port; returns false with the reason
    // in `error`. A `launcher` (a program and its arguments) runs the server, as in
    // `prlimit --nofile=256 SERVER`. A Windows test under Wine runs the build machine's server.
    bool start(const QString& db, const QStringList& extraArgs, QString* error,
               const QStringList& launcher = {});
    // Everything the server printed so far, waiting up to `ms` for `text` to appear in it.
    QByteArray waitForOutput(QByteArrayView text, int ms = 10000);
    void stop();     // SIGTERM, then waits
    void killHard(); // SIGKILL, no goodbye
    quint16 port() const { return port_; }
    QProcess& process() { return process_; } // not under Wine, where the server is the host's

private:
    bool startOnHost(const QString& bin, QStringList args, QString* error);
    bool readOutput(); // what the server printed since the last look; false once it has ended
    void signalHost(const char* signal);

    QProcess process_;
    QByteArray output_;
    quint16 port_ = 0;
    // Under Wine: the server's output and process id, in files of the host's own server.
    std::unique_ptr<QTemporaryDir> hostFiles_;
    QString hostPid_;
};

// The deployment of tests/server/farm.sh: instances of the server on one database behind nginx.
class Farm {
public:
    struct Instance {
        quint16 port = 0;
        qint64 pid = 0;
        QString log;
    };
    ~Farm() { stop(); }
    // False with the reason in `error`; `unavailable` is set when nginx cannot be had at all.
    bool start(const QString& folder, int instances, const QString& db, const QStringList& serverArgs,
               QString* error, bool* unavailable);
    void stop();
    quint16 port() const { return port_; } // nginx
    const QList<Instance>& instances() const { return instances_; }

private:
    QProcess script_;
    quint16 port_ = 0;
    QList<Instance> instances_;
};

HttpReply httpGet(quint16 port, const QByteArray& target, const QByteArray& extraRequest = {});
// The same from another loopback address (Linux routes all of 127/8 to the loopback device).
HttpReply httpGetFrom(const QString& source, quint16 port, const QByteArray& target);
// A connection from `source` to the server, connected, or null.
std::unique_ptr<QTcpSocket> connectFrom(const QString& source, quint16 port);
// One whole answer read from an open connection (status 0 when none came within `ms`).
HttpReply readReply(QTcpSocket& socket, int ms = 10000);

// The nickname as the game sends it: GBK bytes, percent-encoded byte for byte.
QByteArray encodeName(const QByteArray& gbkBytes);
QByteArray gbk(const QString& text);
QByteArray uploadTarget(const QByteArray& gbkName, int uid, int level, int minTime);
