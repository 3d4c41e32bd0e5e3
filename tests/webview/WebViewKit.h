// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by the side panel's tests and its benchmark: a loopback HTTP server that answers canned
// bytes, the hostile pages the panel is tried with, and the panel as the tests drive it.
#include "game/TProfile.h"
#include "app/process/ProcessEnd.h"
#include "webview/TWebBrowser.h"

#include <QApplication>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

class QTcpSocket;

QByteArray response(const QByteArray& status, const QByteArray& headers, const QByteArray& body);
QByteArray htmlPage(const QByteArray& body, const QByteArray& charset = "utf-8");

// An HTTP server on loopback: answers each path with canned bytes (or never, for "hang"), and
// records every request line it gets.
class Loopback : public QObject {
public:
    // An answer that never ends: `head` once, then `piece` again and again every `intervalMs` (0: as
    // fast as the connection takes it), until the client goes.
    struct Stream {
        QByteArray head;
        QByteArray piece;
        int intervalMs = 0;
    };
    QStringList requestLines;
    QHash<QByteArray, QByteArray> routes; // path with query -> whole response
    QHash<QByteArray, Stream> streams;    // path with query -> endless response
    int closedByClient = 0;               // connections the client gave up before an answer
    int open = 0;                         // connections open now

    Loopback();
    QString site() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
    QString url(const QString& path) const { return "http://" + site() + path; }
    QStringList paths() const;

private:
    void accept();
    void stream(QTcpSocket* socket, const Stream& stream);
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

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

// Answers made to pin the connection or the window.
extern const QByteArray kChunkedHead;     // a 200 whose body comes in chunks
QByteArray setCookies(int count);         // a 200 with that many Set-Cookie headers
QByteArray reasonPhrase(qsizetype bytes); // a 404 whose reason phrase is that long
QByteArray cutOff();                      // says 100,000 bytes, sends 110 and closes
// `count` images on `site` that say 500,000 bytes and send one every `intervalMs`; their tags.
QByteArray slowImages(Loopback& site, int count, int intervalMs, int side);
} // namespace hostile

// Rests the pointer on the character at `position` of the view, as the system would deliver its
// moves (what wakes a tooltip up; over the active window only), until a tooltip shows.
bool hoverUntilToolTip(webview::TWebBrowser& view, int position);

// The panel as the tests drive it: a view of the side panel's size whose links to other sites are
// caught in openedExternally_.
class PanelFixture : public QObject {
protected:
    std::unique_ptr<webview::TWebBrowser> wb_;
    QList<QUrl> openedExternally_;

    bool showView();
    // Starts a navigation and waits for it to end; the result is loadFinished's argument.
    bool load(const std::function<void()>& start);
    bool navigate(const QString& url);
    // Clicks the first link whose address contains hrefPart, where the player would click it.
    bool clickLink(const QString& hrefPart);
};

// The visible lines of what the view shows.
QStringList shownLines(const webview::TWebBrowser& view);

// A profile with the given stored name bytes and best time, signed as the game signs it.
TProfile signedProfile(const QByteArray& gbkName, int32_t level, int32_t minTime, int32_t uid);

// A panel test's main: the tests run, everything they made goes, and the process then ends as the
// game's does (process::endProcess).
template <typename Test>
int runPanelTests(int argc, char** argv) {
    int status = 0;
    {
        QApplication app(argc, argv);
        Test test;
        status = QTest::qExec(&test, argc, argv);
    }
    return process::endProcess(status);
}
