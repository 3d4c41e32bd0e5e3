#pragma once

// Shared by the side panel's test and its benchmark: a loopback HTTP server that answers canned
// bytes, and the hostile pages the panel is tried with.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;
class ServerProcess;

QByteArray response(const QByteArray& status, const QByteArray& headers, const QByteArray& body);
QByteArray htmlPage(const QByteArray& body, const QByteArray& charset = "utf-8");

// An HTTP server on loopback: answers each path with canned bytes (or never, for "hang"), and
// records every request line it gets.
class Loopback : public QObject {
public:
    QStringList requestLines;
    QHash<QByteArray, QByteArray> routes; // path with query -> whole response
    int closedByClient = 0;               // connections the client gave up before an answer

    Loopback();
    QString site() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
    QString url(const QString& path) const { return "http://" + site() + path; }
    QStringList paths() const;

private:
    void accept();
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

// Starts the game server (the build's unless SORVIKA_SERVER_BIN names another) on a fresh store in
// `folder` and uploads `players` scores, named after `name` ("玩家%1号": %1 the player's number).
void startServerWithPlayers(ServerProcess& server, const QString& folder, int players, const QString& name);

// Hostile pages (their HTML or bytes), each of about `bytes` where the kind allows.
namespace hostile {
QByteArray nestedTables(int depth);
QByteArray paragraphs(int count, int charactersEach = 4);
QByteArray oneLine(qsizetype bytes);                    // text without a break
QByteArray lineBreaks(qsizetype bytes);                 // short lines joined by <br> in one paragraph
QByteArray attributes(qsizetype bytes);                 // one start tag with as many attributes as fit
QByteArray elements(qsizetype bytes);                   // <b>x</b> again and again
QByteArray unmatchedEndTags(qsizetype bytes, int open); // `open` elements, then end tags of none
QByteArray damagedGbk(qsizetype bytes, quint32 seed);   // random bytes
QByteArray localResources(const QString& fifo,
                          const QString& pngOnDisk); // images and a style sheet naming local things
} // namespace hostile
