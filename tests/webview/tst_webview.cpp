// SPDX-License-Identifier: GPL-3.0-or-later
// The side panel's web view against a loopback server that answers whatever a case needs:
// charsets, errors, redirects, links, images and hostile pages. The game server's own pages are
// tst_leaderboard's.
#include "WebViewKit.h"
#include "online/HelpPage.h"
#include "online/UploadUrl.h"
#include "webview/TWebBrowser.h"
#include "webview/WebPage.h"

#include <QBuffer>
#include <QDir>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Under Wine the test's own server is not told when the panel resets a connection it is still
// writing to, so its count of open connections proves the panel let go only where the system
// reports it; the panel's side (nothing loading, the next press reaching the server) is checked
// everywhere.
#ifdef Q_OS_WIN
constexpr bool kServerSeesResets = false;
#else
constexpr bool kServerSeesResets = true;
#endif

class TestWebView : public PanelFixture {
    Q_OBJECT

    Loopback site_;

private slots:
    void initTestCase() { QVERIFY(showView()); }
    void init() {
        wb_->resize(209, 369);
        site_.requestLines.clear();
        openedExternally_.clear();
    }

    void helpPage() {
        wb_->WriteDocument(online::helpPageDocument());
        QCOMPARE(wb_->url(), QUrl("about:blank"));
        const QStringList expected{
            "【数独】",    "一种源自国外的智力填字游戏。",
            "【逻辑】",    "满足每行、每列、每个九宫格的数字都不重复即可。",
            "【操作】",    "点击上面的\">\"按钮开始游戏,用鼠标选择填写的数字 。",
            "【说明】",    "按难度从易到难分为5个级别",
            "1、新手上路", "2、初入奇门",
            "3、奇门九数", "4、Tamlo神算",
            "5、独孤求解", "其中,1、2级可能使用提示功能，每次提示间隔为10秒以上.",
        };
        QCOMPARE(shownLines(*wb_), expected);
        // One document in the page's own 9-pt 宋体 (or its stand-in where the face is missing).
        QTextCursor c(wb_->document());
        c.setPosition(3);
        QCOMPARE(c.charFormat().font().pointSizeF(), 9.0);
        QCOMPARE(c.charFormat().font().families().value(0), QString("宋体"));

        // The body's style hides the scroll bars: in a shorter view the text is cut off, not scrolled.
        wb_->resize(209, 200);
        QTRY_VERIFY(wb_->document()->size().height() > wb_->viewport()->height());
        QVERIFY(!wb_->verticalScrollBar()->isVisible());
        QVERIFY(!wb_->horizontalScrollBar()->isVisible());
        // The same text without that style scrolls, which shows that the bar can appear at all.
        QString plain = online::helpPageDocument();
        plain.replace(R"(<body style="overflow-x:hidden;overflow-y:hidden">)", "<body>");
        wb_->WriteDocument(plain);
        QTRY_VERIFY(wb_->verticalScrollBar()->isVisible());
    }

    void requestsGoOutAsBuilt_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("name with & = # and a blank")
            << online::uploadUrl("HOST", signedProfile("ab cd&level=5#x", 1, -1, 0), 77).section("HOST", 1);
        QTest::newRow("GBK name") << online::uploadUrl("HOST",
                                                       signedProfile("\xca\xfd\xb6\xc0\xcd\xe6", 2, 95, 1), 3)
                                         .section("HOST", 1);
        QTest::newRow("leaderboard page") << QString("/phb.php?level=2&page=3");
    }
    void requestsGoOutAsBuilt() {
        QFETCH(QString, path);
        site_.routes[path.toLatin1()] = htmlPage("<p>ok</p>");
        QVERIFY(navigate(site_.url(path)));
        QCOMPARE(site_.requestLines, QStringList{"GET " + path + " HTTP/1.1"});
        QCOMPARE(shownLines(*wb_), QStringList{"ok"});
    }

    void pagesDecode_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("shown");
        const QByteArray gbkText = QByteArray::fromHex("c5c5d0d0b0f1"); // 排行榜
        QTest::newRow("GBK by header") << htmlPage("<p>" + gbkText + "</p>", "GBK") << "排行榜";
        QTest::newRow("GB2312 by meta")
            << response("200 OK", "Content-Type: text/html\r\n",
                        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                        "</head><body>" +
                            gbkText + "</body></html>")
            << "排行榜";
        QTest::newRow("GBK, no charset anywhere") << response("200 OK", {}, gbkText) << "排行榜";
        QTest::newRow("UTF-8 by header") << htmlPage("<p>排行榜</p>") << "排行榜";
        QTest::newRow("UTF-8 by meta charset")
            << response("200 OK", "Content-Type: text/html\r\n", "<meta charset=\"utf-8\"><p>排行榜</p>")
            << "排行榜";
        QTest::newRow("plain text is not read as HTML")
            << response("200 OK", "Content-Type: text/plain; charset=utf-8\r\n", "<b>排行榜</b>")
            << "<b>排行榜</b>";
        QTest::newRow("a script never runs and never shows")
            << htmlPage("<script>document.write('x')</script><p>排行榜</p>") << "排行榜";
        QTest::newRow("an error status with a body shows that body")
            << response("404 Not Found", "Content-Type: text/html; charset=utf-8\r\n",
                        "<h1>404 页面不存在</h1>")
            << "404 页面不存在";
    }
    void pagesDecode() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, shown);
        site_.routes["/page"] = answer;
        QVERIFY(navigate(site_.url("/page")));
        QCOMPARE(shownLines(*wb_), QStringList{shown});
    }

    void errorPages_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("says");
        QTest::newRow("unreachable") << QByteArray("closed port") << "无法连接到服务器 127.0.0.1:%1。";
        QTest::newRow("too large, said up front")
            << htmlPage(QByteArray(webview::kMaxPageBytes + 1, 'x')) << "返回的页面超过 1 MB";
        QTest::newRow("too large, no length given")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n") +
                   QByteArray(webview::kMaxPageBytes + 100, 'x')
            << "返回的页面超过 1 MB";
        QTest::newRow("no answer in time") // the time-out in force, the fixture's
            << QByteArray("hang") << "服务器 127.0.0.1:%1 在 1.5 秒内没有应答。";
        QTest::newRow("error status, empty body")
            << response("503 Service Unavailable", {}, {}) << "服务器 127.0.0.1:%1 返回了错误，没有页面。";
        QTest::newRow("not a page") << response("200 OK", "Content-Type: application/zip\r\n", "PK")
                                    << "返回的不是网页";
        QTest::newRow("packed, though only identity was asked for")
            << response("200 OK", "Content-Type: text/html\r\nContent-Encoding: br\r\n", "\x0b\x02\x80")
            << "返回的不是网页。\n（br）";
    }
    void errorPages() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, says);
        QString url = site_.url("/page");
        quint16 port = QUrl(url).port();
        if (answer == "closed port") {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
            url = QStringLiteral("http://127.0.0.1:%1/phb.php").arg(port);
        } else {
            site_.routes["/page"] = answer;
        }
        QVERIFY(!navigate(url)); // the panel's own page, not the server's
        const QString text = shownLines(*wb_).join('\n');
        QVERIFY2(text.startsWith("无法显示此页"), qPrintable(text));
        QVERIFY2(text.contains(says.contains("%1") ? says.arg(port) : says), qPrintable(text));
        QVERIFY(!wb_->isLoading());
    }

    // Answers made to pin the connection, the memory or the window: each ends in the panel's own
    // page, its connection is closed by the panel, and the next press reaches the server.
    void answersThatNeverEndLetTheNextPressThrough_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("streamHead");
        QTest::addColumn<QByteArray>("streamPiece");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<QString>("says");
        const QByteArray& chunked = hostile::kChunkedHead;
        QTest::newRow("chunks of one byte, trickled")
            << QByteArray() << chunked << QByteArray("1\r\nx\r\n").repeated(100) << 10 << "在 1.5 秒内没有应答";
        QTest::newRow("chunks of 64 KB at full speed")
            << QByteArray() << chunked << "10000\r\n" + QByteArray(65536, 'x') + "\r\n" << 0 << "超过 1 MB";
        QTest::newRow("100 Continue without end")
            << QByteArray() << QByteArray() << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") << 1 << "应答无法识别";
        QTest::newRow("headers without end")
            << QByteArray() << QByteArray("HTTP/1.1 200 OK\r\n") << QByteArray("X-A: b\r\n").repeated(50) << 1
            << "应答无法识别";
        QTest::newRow("20,000 Set-Cookie headers")
            << hostile::setCookies(20000) << QByteArray() << QByteArray() << 0 << "应答无法识别";
        QTest::newRow("a reason phrase of 1 MB")
            << hostile::reasonPhrase(1024 * 1024) << QByteArray() << QByteArray() << 0 << "应答无法识别";
        QTest::newRow("cut off: 100,000 bytes said, 110 sent")
            << hostile::cutOff() << QByteArray() << QByteArray() << 0 << "应答没有传完";
    }
    void answersThatNeverEndLetTheNextPressThrough() {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, streamHead);
        QFETCH(QByteArray, streamPiece);
        QFETCH(int, intervalMs);
        QFETCH(QString, says);
        if (streamPiece.isEmpty()) {
            site_.routes["/endless"] = answer;
        } else {
            site_.streams["/endless"] = {streamHead, streamPiece, intervalMs};
        }
        site_.routes["/after"] = htmlPage("<p>after</p>");
        QVERIFY(!navigate(site_.url("/endless")));
        const QString text = shownLines(*wb_).join('\n');
        QVERIFY2(text.startsWith("无法显示此页") && text.contains(says), qPrintable(text));
        QVERIFY(!wb_->isLoading());
        if (kServerSeesResets) QTRY_COMPARE(site_.open, 0); // the panel let go of the connection
        QVERIFY(navigate(site_.url("/after")));
        QCOMPARE(shownLines(*wb_), QStringList{"after"});
        QCOMPARE(site_.paths(), (QStringList{"/endless", "/after"}));
        site_.streams.clear();
    }

    // Images that trickle in: a few at a time, each under the page's deadline, and a press for
    // another page goes out at once and drops them.
    void slowImagesHoldNothingForLong() {
        const QByteArray page = hostile::slowImages(site_, 6, 200, 4);
        site_.routes["/images"] = htmlPage(page + "<p>images</p>");
        site_.routes["/after"] = htmlPage("<p>after</p>");
        QSignalSpy loaded(wb_.get(), &webview::TWebBrowser::imageLoaded);
        int mostInFlight = 0;
        // The view outlives the test: the connection goes with this scope, whichever way it ends,
        // so that a later test's images never reach the local above.
        QObject scope;
        connect(wb_.get(), &webview::TWebBrowser::imageLoaded, &scope,
                [&] { mostInFlight = std::max(mostInFlight, wb_->imagesInFlight()); });
        QVERIFY(navigate(site_.url("/images")));
        QCOMPARE(wb_->imagesInFlight(), webview::TWebBrowser::kMaxImagesInFlight);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 6, 15000); // each gave up at its deadline
        QVERIFY(mostInFlight <= webview::TWebBrowser::kMaxImagesInFlight);
        for (int i = 0; i < 6; ++i)
            QVERIFY(wb_->pageImage(i).isNull());
        if (kServerSeesResets) QTRY_COMPARE(site_.open, 0);
        QVERIFY(navigate(site_.url("/after")));
        QCOMPARE(site_.paths().last(), QString("/after"));

        // A press while they trickle.
        loaded.clear();
        QVERIFY(navigate(site_.url("/images")));
        if (kServerSeesResets) QTRY_COMPARE(site_.open, webview::TWebBrowser::kMaxImagesInFlight);
        QVERIFY(navigate(site_.url("/after")));
        QCOMPARE(shownLines(*wb_), QStringList{"after"});
        if (kServerSeesResets) QTRY_COMPARE(site_.open, 0);
        site_.streams.clear();
    }

    // A title is shown as the text it is, blanks and all: no markup of it is read, and nothing it
    // names is loaded. The pointer rests on the text as a player's would.
    void tooltipsShowTheTitleAsText_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("blanks kept") << "排行榜  第 1 页   (共 3 页)";
        QTest::newRow("markup") << "<b>bold</b> & <img src=\"/etc/passwd\"> <a href=x>link</a>";
        QTest::newRow("a style sheet importing a device") << "<style>@import'/dev/zero';</style>悬停";
        QTest::newRow("lines") << "一\n二";
    }
    void tooltipsShowTheTitleAsText() {
        QFETCH(QString, title);
        const QByteArray attribute = title.toHtmlEscaped().replace("\n", "&#10;").toUtf8();
        site_.routes["/title"] = htmlPage("<p title=\"" + attribute + "\">悬停悬停悬停</p>");
        QVERIFY(navigate(site_.url("/title")));
        const int requestsBefore = wb_->resourceRequests();
        QVERIFY(hoverUntilToolTip(*wb_, 2));
        // No markup of the page's reaches the tooltip (read here, it would load what it names).
        for (const char* tag : {"<style", "<img", "<b>", "<a "})
            QVERIFY2(!QToolTip::text().contains(tag), qPrintable(QToolTip::text()));
        QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().replace(QChar::Nbsp, u' '),
                 title);
        QCOMPARE(wb_->resourceRequests(), requestsBefore);
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void redirectsAndRelativeLinks() {
        site_.routes["/a"] = response("302 Found", "Location: /dir/page\r\n", {});
        site_.routes["/dir/page"] = htmlPage("<a href=\"next?x=1\">next</a>");
        site_.routes["/dir/next?x=1"] = htmlPage("<p>arrived</p>");
        QVERIFY(navigate(site_.url("/a")));
        QCOMPARE(wb_->url().toString(), site_.url("/dir/page"));
        QVERIFY(load([&] { QVERIFY(clickLink("next")); }));
        QCOMPARE(site_.paths(), (QStringList{"/a", "/dir/page", "/dir/next?x=1"}));
        QCOMPARE(shownLines(*wb_), QStringList{"arrived"});

        for (int i = 0; i < 6; ++i)
            site_.routes["/loop" + QByteArray::number(i)] =
                response("302 Found", "Location: /loop" + QByteArray::number(i + 1) + "\r\n", {});
        site_.routes["/loop6"] = htmlPage("<p>five hops</p>");
        QVERIFY(navigate(site_.url("/loop1")));
        QCOMPARE(shownLines(*wb_), QStringList{"five hops"});
        QVERIFY(!navigate(site_.url("/loop0")));
        QVERIFY(shownLines(*wb_).join('\n').contains("转向次数过多"));
    }

    // A redirect is the server's doing, not the player's: one to another site ends the navigation
    // in a page of the panel's own that offers the address, and nothing opens until it is clicked.
    void redirectsToOtherSitesEndInThePanel() {
        site_.routes["/away"] = response("302 Found", "Location: http://example.org/x?y=1\r\n", {});
        site_.routes["/file"] = response("302 Found", "Location: file:///etc/passwd\r\n", {});
        site_.routes["/tls"] =
            response("301 Moved Permanently", "Location: https://" + site_.site().toLatin1() + "/\r\n", {});
        QSignalSpy navigations(wb_.get(), &webview::TWebBrowser::navigateRequested);
        QVERIFY(!navigate(site_.url("/away")));
        QVERIFY2(shownLines(*wb_).join('\n').contains("转到了 example.org"),
                 qPrintable(shownLines(*wb_).join('\n')));
        QCOMPARE(wb_->url().toString(), site_.url("/away"));
        QVERIFY(openedExternally_.isEmpty());
        QVERIFY(clickLink("example.org"));
        QCOMPARE(openedExternally_, QList<QUrl>{QUrl("http://example.org/x?y=1")});
        // Another scheme is another site; an address that is no web page is named, not offered.
        QVERIFY(!navigate(site_.url("/tls")));
        QVERIFY(shownLines(*wb_).join('\n').contains("https://" + site_.site() + "/"));
        QVERIFY(!navigate(site_.url("/file")));
        QVERIFY(shownLines(*wb_).join('\n').contains("file:///etc/passwd"));
        QVERIFY(!clickLink("file:"));
        QCOMPARE(navigations.size(), 3);
        QCOMPARE(site_.paths(), (QStringList{"/away", "/tls", "/file"}));
    }

    // A Location that names no place is an answer the panel does not understand, never a page
    // that sends the player to a site without a name.
    void unparsableRedirectsAreUnrecognised_data() {
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("an unclosed IPv6 host") << QByteArray("http://[::1/x");
        QTest::newRow("a port beyond 65535") << QByteArray("http://example.org:99999/");
        QTest::newRow("a blank in the host") << QByteArray("http://exa mple.org/");
        QTest::newRow("no host") << QByteArray("http://");
        QTest::newRow("no host, a path") << QByteArray("http:///x");
    }
    void unparsableRedirectsAreUnrecognised() {
        QFETCH(QByteArray, location);
        site_.routes["/bad"] = response("302 Found", "Location: " + location + "\r\n", {});
        QVERIFY(!navigate(site_.url("/bad")));
        const QString shown = shownLines(*wb_).join('\n');
        QVERIFY2(shown.contains("服务器 " + site_.site() + " 的应答无法识别。"), qPrintable(shown));
        QCOMPARE(site_.paths(), QStringList{"/bad"});
        QVERIFY(openedExternally_.isEmpty());
    }

    // Pages made to freeze, crash or exhaust the view: each is shown cleaned or refused with the
    // panel's own page, and the engine is never asked for a resource.
    void hostilePages_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("shows");
        QTest::newRow("tables 20 deep") << htmlPage(hostile::nestedTables(20)) << true << QString();
        QTest::newRow("tables 20,000 deep") << htmlPage(hostile::nestedTables(20000)) << true << QString();
        QTest::newRow("tables 3 deep") << htmlPage(hostile::nestedTables(3)) << false << "deep";
        QTest::newRow("8,000 paragraphs") << htmlPage(hostile::paragraphs(8000)) << true << QString();
        QTest::newRow("a line of 100 kB") << htmlPage(hostile::oneLine(100000)) << true << QString();
        QTest::newRow("a paragraph of 20,000 line breaks")
            << htmlPage(hostile::lineBreaks(200000)) << true << QString();
        QTest::newRow("a tag of 100,000 attributes")
            << htmlPage(hostile::attributes(700000)) << true << QString();
        QTest::newRow("100,000 elements") << htmlPage(hostile::elements(800000)) << true << QString();
        QTest::newRow("1 MB of 0xFF declared GBK")
            << htmlPage(QByteArray(1000000, '\xff'), "gbk") << true << QString();
        QTest::newRow("1 MB of random bytes declared GBK")
            << htmlPage(hostile::damagedGbk(1000000, 1), "gbk") << true << QString();
        QTest::newRow("damaged GBK keeps its whole characters")
            << htmlPage(QByteArray::fromHex("cafd 8120 b6c0"), "gbk") << false << "数\uFFFD 独";
    }
    void hostilePages() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, refused);
        QFETCH(QString, shows);
        const int requestsBefore = wb_->resourceRequests();
        site_.routes["/hostile"] = answer;
        QCOMPARE(navigate(site_.url("/hostile")), !refused);
        const QString text = shownLines(*wb_).join('\n');
        if (refused) {
            QVERIFY2(text.contains("返回的页面过于复杂，没有显示。"), qPrintable(text.left(200)));
        } else {
            QVERIFY2(text.contains(shows), qPrintable(text.left(200)));
        }
        QCOMPARE(wb_->resourceRequests(), requestsBefore);
    }

    void otherSitesGoToTheDesktopBrowser() {
        // The panel speaks plain http alone: https, even to its own host, is another site.
        const QByteArray tls = "https://" + site_.site().toLatin1() + "/secure";
        site_.routes["/links"] = htmlPage("<a href=\"http://example.org/x\">away</a> "
                                          "<a href=\"mailto:a@b.c\">mail</a> "
                                          "<a href=\"javascript:alert(1)\">js</a> "
                                          "<a href=\"file:///etc/passwd\">file</a> <a href=\"" + tls + "\">tls</a>");
        QVERIFY(navigate(site_.url("/links")));
        QSignalSpy navigations(wb_.get(), &webview::TWebBrowser::navigateRequested);
        QVERIFY(clickLink("example.org"));
        QVERIFY(clickLink("/secure"));
        // Addresses the panel never opens are no links at all: their text shows, nothing to click.
        for (const char* href : {"mailto:", "javascript:", "file:"})
            QVERIFY(!clickLink(href));
        QCOMPARE(shownLines(*wb_), QStringList{"away mail js file tls"});
        QCOMPARE(openedExternally_, (QList<QUrl>{QUrl("http://example.org/x"), QUrl(QString::fromLatin1(tls))}));
        QCOMPARE(navigations.size(), 0);
        QCOMPARE(wb_->url().toString(), site_.url("/links"));
        QCOMPARE(site_.requestLines.size(), 1);
    }

    void newerNavigationCancelsTheOneInFlight() {
        site_.routes["/slow"] = "hang";
        site_.routes["/fast"] = htmlPage("<p>fast</p>");
        QSignalSpy finished(wb_.get(), &webview::TWebBrowser::loadFinished);
        wb_->Navigate(site_.url("/slow"));
        // The player sees that it loads: a busy pointer at once, a short line once it takes a while.
        QVERIFY(wb_->isLoading());
        QCOMPARE(wb_->viewport()->cursor().shape(), Qt::BusyCursor);
        QTRY_COMPARE(shownLines(*wb_).value(0), QString("正在加载…"));
        QTRY_COMPARE(site_.requestLines.size(), 1);
        site_.closedByClient = 0;
        wb_->Navigate(site_.url("/fast"));
        QVERIFY(finished.wait(5000));
        QTRY_COMPARE(site_.closedByClient, 1); // the first request was dropped, not left to time out
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(shownLines(*wb_), QStringList{"fast"});
        QVERIFY(wb_->viewport()->cursor().shape() != Qt::BusyCursor);
    }

    void imagesOnlyFromTheSameSiteAndWithinTheirBounds() {
        Loopback other;
        const auto png = [](int width, int height) {
            QImage image(width, height, QImage::Format_RGB32);
            image.fill(Qt::red);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            image.save(&buffer, "PNG");
            return response("200 OK", "Content-Type: image/png\r\n", bytes);
        };
        site_.routes["/i.png"] = png(4, 4);
        other.routes["/i.png"] = png(4, 4);
        site_.routes["/wide.png"] = png(webview::kMaxImageSide + 1, 4);
        site_.routes["/text.png"] = response("200 OK", "Content-Type: image/png\r\n", "<svg></svg>");
        site_.routes["/img"] = htmlPage("<img src=\"" + other.url("/i.png").toLatin1() +
                                        "\"><img src=\"file:///etc/hostname\"><img src=\"/i.png\">"
                                        "<img src=\"/wide.png\"><img src=\"/text.png\">");
        QSignalSpy loaded(wb_.get(), &webview::TWebBrowser::imageLoaded);
        QVERIFY(navigate(site_.url("/img")));
        QTRY_COMPARE(loaded.size(), 3);
        QStringList paths = site_.paths();
        paths.sort();
        QCOMPARE(paths, (QStringList{"/i.png", "/img", "/text.png", "/wide.png"}));
        QVERIFY(other.requestLines.isEmpty());
        QCOMPARE(wb_->pageImage(0).size(), QSize(4, 4));
        QVERIFY(wb_->pageImage(1).isNull()); // wider than the panel ever shows, refused from its header
        QVERIFY(wb_->pageImage(2).isNull()); // not a picture
    }

    // The page names the disk, devices and the program's own resources in every way it can; none
    // of it is read. A FIFO shows it: whatever opened it to read would wait for a writer, and a
    // watcher on another thread sees the reader come (and lets it go). inotify sees any other file
    // of the folder (the working folder, for relative names) being opened.
    void pagesNamingLocalThingsReadNothing() {
#ifdef Q_OS_LINUX
        QTemporaryDir local;
        const QString fifo = local.filePath("fifo");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString png = local.filePath("a.png");
        QImage(8, 8, QImage::Format_RGB32).save(png);
        for (const char* name : {"data", "passwd", "style.css"})
            QVERIFY(QFile(local.filePath(name)).open(QIODevice::WriteOnly));
        const QString formerFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(local.path()));
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(local.path()).constData(),
                                    IN_OPEN | IN_ACCESS) >= 0);
        std::atomic<bool> watching{true};
        std::atomic<int> fifoReaders{0};
        std::thread watcher([&] {
            while (watching) {
                const int w = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (w >= 0) {
                    ++fifoReaders;
                    ::close(w);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });

        const QByteArray page =
            hostile::localResources(fifo, png) +
            "<img src=\"a.png\"><img src=\"fifo\"><link rel=stylesheet href=\"style.css\">";
        const int requestsBefore = wb_->resourceRequests();
        site_.routes["/local"] = htmlPage(page);
        // What may go out: the page, then its images as requests to its own site.
        QStringList expected{"/local"};
        for (const QUrl& image :
             webview::cleanPage(QString::fromUtf8(page), QUrl(site_.url("/local"))).images)
            expected << image.toString(QUrl::FullyEncoded | QUrl::RemoveScheme | QUrl::RemoveAuthority);
        QVERIFY(expected.contains("/etc/passwd") && expected.contains(png));
        QSignalSpy loaded(wb_.get(), &webview::TWebBrowser::imageLoaded);
        QVERIFY(navigate(site_.url("/local")));
        QVERIFY(shownLines(*wb_).contains("shown"));
        QTRY_COMPARE(loaded.size(), expected.size() - 1);
        QStringList paths = site_.paths();
        paths.sort();
        expected.sort();
        QCOMPARE(paths, expected);
        // The program's own text goes by the same rules (on about:blank, where no image is fetched).
        wb_->WriteDocument(QString::fromUtf8(page));
        QVERIFY(shownLines(*wb_).contains("shown"));
        // A request would have been made as the page was shown: none is open, none will go out.
        QCOMPARE(wb_->imagesInFlight(), 0);
        QCOMPARE(site_.paths().size(), expected.size());

        watching = false;
        watcher.join();
        char events[4096];
        const ssize_t seen = ::read(watch, events, sizeof events);
        ::close(watch);
        QVERIFY(QDir::setCurrent(formerFolder));
        QCOMPARE(fifoReaders.load(), 0);
        QCOMPARE(seen, ssize_t(-1)); // no event: nothing in the folder was opened
        QCOMPARE(wb_->resourceRequests(), requestsBefore);
#else
        QSKIP("inotify and FIFOs are Linux's");
#endif
    }
};

int main(int argc, char** argv) {
    return runPanelTests<TestWebView>(argc, argv);
}

#include "tst_webview.moc"
