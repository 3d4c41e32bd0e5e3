// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the side panel for a person to look at, each the panel's 209 x 369 pixels: the help
// page and the game server's pages (home, a leaderboard of 50 rows, an upload's answer, a refused
// upload), a hostile page as the panel cleans it, one it refuses, a redirect to another site, the
// panel after each kind of hostile answer, and the tooltip of a hostile title (with the screen
// around it, as the tooltip is a window of its own).
// Usage: webview_shots [folder]   (default /tmp/webview-shots); SORVIKA_SERVER_BIN names the server
// (the build's by default).
#include "LeaderboardServer.h"
#include "ServerKit.h"
#include "WebViewKit.h"
#include "online/HelpPage.h"
#include "webview/TWebBrowser.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QToolTip>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace {

void save(webview::TWebBrowser& view, const QString& folder, const char* name) {
    // Let the layout, the scroll bars and any image settle before the picture is taken.
    QTest::qWait(300);
    const QString file = QDir(folder).filePath(QString::fromLatin1(name));
    if (!view.grab().save(file)) qFatal("cannot write %s", qPrintable(file));
    qInfo("%s", qPrintable(file));
    // The whole document as well, for pages longer than the panel.
    QTextDocument* doc = view.document();
    QImage whole(doc->size().toSize(), QImage::Format_RGB32);
    whole.fill(Qt::white);
    QPainter painter(&whole);
    doc->drawContents(&painter);
    painter.end();
    const QString wholeFile = QDir(folder).filePath(QStringLiteral("whole-") + QString::fromLatin1(name));
    if (!whole.save(wholeFile)) qFatal("cannot write %s", qPrintable(wholeFile));
}

void navigate(webview::TWebBrowser& view, const QString& url) {
    QSignalSpy finished(&view, &webview::TWebBrowser::loadFinished);
    view.Navigate(url);
    if (finished.isEmpty() && !finished.wait(15000)) qFatal("no page from %s", qPrintable(url));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/webview-shots");
    QDir().mkpath(folder);

    QTemporaryDir dir;
    ServerProcess server;
    startServerWithPlayers(server, dir.path(), 60, QStringLiteral("玩家%1号"));
    const QString site = QStringLiteral("http://127.0.0.1:%1").arg(server.port());

    webview::TWebBrowser view;
    view.resize(209, 369);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) qFatal("view not exposed");

    view.WriteDocument(online::helpPageDocument());
    save(view, folder, "help.png");
    navigate(view, site + "/");
    save(view, folder, "home.png");
    navigate(view, site + "/phb.php");
    save(view, folder, "leaderboard.png");
    navigate(view, site + QString::fromLatin1(uploadTarget(gbk(QStringLiteral("数独玩家")), 77, 3, 245)));
    save(view, folder, "upload.png");
    navigate(view, site + "/revdata.php?nam=abcdef&UID=1&level=9&mintime=1&abc1=0&abc2=0&abc3=0");
    save(view, folder, "refused.png");

    Loopback hostileSite;
    hostileSite.routes["/hostile"] = htmlPage(
        "<html><head><title>x</title><style>@import url(file:///etc/passwd); p{color:#080;background:url(/x)}"
        "</style><script>alert(1)</script></head><body onload=\"alert(2)\"><h1>标题（原为 h1）</h1>"
        "<p>脚本、框架、表单都不显示：<iframe src=\"file:///etc/passwd\"></iframe><input value=\"x\">"
        "<font color=\"#c00\">红色的字</font>，<b>粗体</b>，<i>斜体</i>。</p>"
        "<p><img src=\"file:///dev/zero\" width=\"30\" height=\"30\"><img src=\"/etc/passwd\" width=\"30\" "
        "height=\"30\">本地文件和设备不读。</p><table border=\"1\"><tr><td>表格<table border=\"1\"><tr><td>"
        "里面的表格</td></tr></table></td><td bgcolor=\"url(x)\">第二格</td></tr></table>"
        "<p><a href=\"javascript:alert(3)\">脚本链接</a>没有链接；<a href=\"/next\">同站链接</a>"
        "，<a href=\"http://example.org/\">别的网站</a>。</p><marquee>未知元素只留文字</marquee>");
    hostileSite.routes["/deep"] = htmlPage(hostile::nestedTables(20));
    hostileSite.routes["/away"] = response("302 Found", "Location: http://example.org/some/page\r\n", {});
    navigate(view, hostileSite.url("/hostile"));
    save(view, folder, "hostile.png");
    navigate(view, hostileSite.url("/deep"));
    save(view, folder, "too-complex.png");
    navigate(view, hostileSite.url("/away"));
    save(view, folder, "offsite.png");

    // The panel after each answer made to pin the connection or the window.
    const QByteArray& chunked = hostile::kChunkedHead;
    hostileSite.streams["/trickle"] = {chunked, QByteArray("1\r\nx\r\n").repeated(10), 10};
    hostileSite.streams["/flood"] = {chunked, "10000\r\n" + QByteArray(65536, 'x') + "\r\n", 0};
    hostileSite.streams["/continue"] = {{}, "HTTP/1.1 100 Continue\r\n\r\n", 1};
    hostileSite.routes["/cookies"] = hostile::setCookies(20000);
    hostileSite.routes["/reason"] = hostile::reasonPhrase(1024 * 1024);
    hostileSite.routes["/cut"] = hostile::cutOff();
    hostileSite.routes["/brotli"] = response("200 OK", "Content-Type: text/html\r\nContent-Encoding: br\r\n", "x");
    hostileSite.routes["/far"] = response("302 Found", "Location: http://example.org/" + QByteArray(60000, 'p') + "\r\n", {});
    hostileSite.routes["/long"] = response("302 Found", "Location: /" + QByteArray(60 * 1024, 'p') + "\r\n", {});
    hostileSite.routes["/images"] = htmlPage(hostile::slowImages(hostileSite, 6, 2000, 40) + "<p>六张慢图</p>");
    for (const char* name : {"trickle", "flood", "continue", "cookies", "reason", "cut", "brotli", "far", "long"}) {
        navigate(view, hostileSite.url(QStringLiteral("/") + QLatin1String(name)));
        save(view, folder, qPrintable(QStringLiteral("answer-%1.png").arg(QLatin1String(name))));
    }
    navigate(view, hostileSite.url("/images"));
    QSignalSpy images(&view, &webview::TWebBrowser::imageLoaded);
    while (images.size() < 6 && images.wait(15000)) {
    }
    save(view, folder, "answer-slow-images.png");

    // A title that would import a device, were it read as markup; the pointer rests on it.
    hostileSite.routes["/title"] =
        htmlPage("<p title=\"&lt;style&gt;@import'/dev/zero';&lt;/style&gt;  两个空格  照样保留\">悬停在这行字上</p>");
    navigate(view, hostileSite.url("/title"));
    if (!hoverUntilToolTip(view, 3)) qFatal("no tooltip");
    QTest::qWait(300);
    const QRect around = view.frameGeometry().adjusted(0, 0, 300, 0);
    const QString file = QDir(folder).filePath(QStringLiteral("tooltip.png"));
    if (!view.screen()->grabWindow(0, around.x(), around.y(), around.width(), around.height()).save(file))
        qFatal("cannot write %s", qPrintable(file));
    qInfo("%s", qPrintable(file));
    return 0;
}
