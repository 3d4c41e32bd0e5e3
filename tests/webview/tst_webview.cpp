#include "app/TWebBrowser.h"
#include "app/webengine/WebEngineModule.h"
#include "online/CheckValues.h"
#include "online/HelpPage.h"
#include "online/UploadUrl.h"

#include <QApplication>
#include <QDir>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <cstring>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// A one-page HTTP server on loopback: it records each request line it gets and answers a small
// page naming the path it was asked for.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    QStringList requestLines;

    bool listen() {
        connect(&FServer, &QTcpServer::newConnection, this, &LoopbackServer::accept);
        return FServer.listen(QHostAddress::LocalHost);
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(FServer.serverPort()); }
    // What the page for a request line says: "answer " and the path, rendered as body text.
    static QString answerText(const QString& requestLine) {
        return "answer " + requestLine.section(' ', 1, 1);
    }

private:
    void accept() {
        while (QTcpSocket* s = FServer.nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                QByteArray& buf = FBuffers[s];
                buf += s->readAll();
                if (!buf.contains("\r\n\r\n")) return;
                const QString line = QString::fromLatin1(buf.left(buf.indexOf("\r\n")));
                requestLines << line;
                const QByteArray body =
                    "<html><body><p>" + answerText(line).toHtmlEscaped().toUtf8() + "</p></body></html>";
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                         "Content-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body);
                s->disconnectFromHost();
                FBuffers.remove(s);
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }
    QTcpServer FServer;
    QHash<QTcpSocket*, QByteArray> FBuffers;
};

class TestWebView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void withoutModuleStaysBlank();
    void helpPageInRealView();
    void helpPageHasNoScrollBars();
    void requestsReachTheServer_data();
    void requestsReachTheServer();

private:
    QVariant js(const QString& script);
    bool loadAndWait(const std::function<void()>& start);
    QStringList pageRequests() const;
    static QString pageUrl(QWidget* view) {
        return view->property("url").toUrl().toString(QUrl::FullyEncoded);
    }

    // The module the program loads, reached the same way; the test reads pages back through it.
    WebEngineModule* engine = nullptr;
    std::unique_ptr<TWebBrowser> wb;
    LoopbackServer server;
};

namespace {

TProfile profile(const QByteArray& name, int32_t level, int32_t minTime, int32_t uid) {
    TProfile p;
    p.Level = level;
    p.MinTime = minTime;
    p.UID = uid;
    p.NameLen = static_cast<uint8_t>(name.size());
    std::memcpy(p.NameBytes, name.constData(), name.size());
    p.Abc1 = online::checkValue1(level, minTime);
    p.Abc2 = online::checkValue2(minTime);
    return p;
}

} // namespace

QVariant TestWebView::js(const QString& script) {
    QVariant out;
    bool done = false;
    engine->runJavaScript(wb->view(), script, [&](const QVariant& r) {
        out = r;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("no answer from the page for %s", qPrintable(script));
    return out;
}

bool TestWebView::loadAndWait(const std::function<void()>& start) {
    QSignalSpy finished(wb->view(), SIGNAL(loadFinished(bool)));
    start();
    return finished.wait(20000) && finished.first().first().toBool();
}

QStringList TestWebView::pageRequests() const {
    QStringList lines = server.requestLines;
    lines.removeIf([](const QString& l) { return l.startsWith("GET /favicon.ico "); });
    return lines;
}

void TestWebView::initTestCase() {
    QVERIFY(server.listen());
    // The engine complains when it finds no shared OpenGL context as its libraries load.
    QTest::failOnWarning(QRegularExpression("initialized from a plugin|must be set before"));
    wb = std::make_unique<TWebBrowser>();
    wb->resize(209, 369); // the side panel's view
    wb->show();
    QVERIFY(QTest::qWaitForWindowExposed(wb.get()));
}

void TestWebView::withoutModuleStaysBlank() {
    // A program installed without its engine module still runs: the panel stays a white page,
    // requests are accepted and announced, and asking again does not try again.
    TWebBrowser::setModulePath(QDir(QCoreApplication::applicationDirPath()).filePath("no_such_module"));
    TWebBrowser blank;
    blank.resize(209, 369);
    blank.show();
    QVERIFY(QTest::qWaitForWindowExposed(&blank));
    QSignalSpy created(&blank, &TWebBrowser::viewCreated);
    QSignalSpy announced(&blank, &TWebBrowser::navigateRequested);
    blank.WriteDocument(online::helpPageDocument());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The web view stays blank: .*no_such_module"));
    blank.createView();
    blank.createView();
    TWebBrowser::setModulePath(QString());
    blank.Navigate(online::leaderboardUrl(server.host()));
    QVERIFY(!blank.view());
    QCOMPARE(created.size(), 0);
    QCOMPARE(announced.size(), 1);
    QCOMPARE(blank.findChildren<QWidget*>().size(), 0);
    const QImage shot = blank.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) != qRgb(255, 255, 255))
                QFAIL(qPrintable(QString("pixel %1,%2 is not white").arg(x).arg(y)));
        }
    }
    QVERIFY(server.requestLines.isEmpty());
}

void TestWebView::helpPageInRealView() {
    // Before the engine runs, requests are kept; only the last one is shown, so the leaderboard
    // asked for first never reaches the server.
    QVERIFY(!wb->view());
    wb->Navigate(online::leaderboardUrl(server.host()));
    wb->WriteDocument(online::helpPageDocument());
    QSignalSpy created(wb.get(), &TWebBrowser::viewCreated);
    QVERIFY(!wb->view());

    QWidget* view = nullptr;
    QSignalSpy* finished = nullptr;
    // The view exists only now; watch its first load as soon as it is there.
    connect(wb.get(), &TWebBrowser::viewCreated, this,
            [&] { finished = new QSignalSpy(wb->view(), SIGNAL(loadFinished(bool))); });
    wb->createView();
    view = wb->view();
    QVERIFY(view);
    engine = qobject_cast<WebEngineModule*>(QPluginLoader(TWebBrowser::modulePath()).instance());
    QVERIFY(engine);
    wb->createView();
    QCOMPARE(wb->view(), view);
    QCOMPARE(created.size(), 1);
    QVERIFY(finished);
    std::unique_ptr<QSignalSpy> owned(finished);
    QVERIFY(finished->wait(30000));
    QVERIFY(finished->first().first().toBool());
    QVERIFY(pageRequests().isEmpty());

    // The document as the page holds it: the style before the body, every line followed by a
    // line feed, and nothing after the last one.
    const QStringList lines = online::helpPageLines();
    QCOMPARE(js("document.querySelector('style').textContent").toString(),
             QString("\tBODY {FONT-SIZE:9pt;FONT-FAMILY:宋体}TABLE {FONT-SIZE:9pt;FONT-FAMILY:宋体}"));
    QCOMPARE(js("document.body.getAttribute('style')").toString(),
             QString("overflow-x:hidden;overflow-y:hidden"));
    QString bodySource = '\n' + lines.mid(2).join('\n') + '\n'; // the body tag's own line ends first
    bodySource.replace("\">\"", "\"&gt;\"");                    // how the page serialises a bare '>'
    QCOMPARE(js("document.body.innerHTML").toString(), bodySource);
    const QString html = js("document.documentElement.outerHTML").toString();
    QVERIFY(html.indexOf("<style>") >= 0);
    QVERIFY(html.indexOf("<style>") < html.indexOf("<body"));

    // What the player reads: the visible lines, in order.
    const QStringList expected{
        "【数独】",    "一种源自国外的智力填字游戏。",
        "【逻辑】",    "满足每行、每列、每个九宫格的数字都不重复即可。",
        "【操作】",    "点击上面的\">\"按钮开始游戏,用鼠标选择填写的数字 。",
        "【说明】",    "按难度从易到难分为5个级别",
        "1、新手上路", "2、初入奇门",
        "3、奇门九数", "4、Tamlo神算",
        "5、独孤求解", "其中,1、2级可能使用提示功能，每次提示间隔为10秒以上.",
    };
    QStringList shown;
    for (const QString& l : js("document.body.innerText").toString().split('\n')) {
        if (!l.trimmed().isEmpty()) shown << l.trimmed();
    }
    QCOMPARE(shown, expected);
    QCOMPARE(js("getComputedStyle(document.body).fontSize").toString(), QString("12px"));
    QCOMPARE(js("getComputedStyle(document.body).fontFamily").toString(), QString("宋体"));
}

void TestWebView::helpPageHasNoScrollBars() {
    // [text reaches below the view, width and height the scroll bars take]
    const QString measure = "(() => { const r = document.createRange(); r.selectNodeContents(document.body);"
                            " const e = document.scrollingElement;" // the viewport in this quirks-mode page
                            " return [r.getBoundingClientRect().bottom > window.innerHeight,"
                            " window.innerWidth - e.clientWidth, window.innerHeight - e.clientHeight]; })()";
    QCOMPARE(js(measure).toList().mid(1), (QVariantList{0, 0}));

    // In a shorter view the text is cut off rather than scrolled; the same text without the body's
    // style gets a scroll bar there, which shows that the measure can see one.
    wb->resize(209, 200);
    QVERIFY(QTest::qWaitFor([&] { return js("window.innerHeight").toInt() == 200; }, 10000));
    QCOMPARE(js(measure).toList(), (QVariantList{true, 0, 0}));
    QString plain = online::helpPageDocument();
    plain.replace(R"(<body style="overflow-x:hidden;overflow-y:hidden">)", "<body>");
    QVERIFY(loadAndWait([&] { wb->WriteDocument(plain); }));
    const QVariantList without = js(measure).toList();
    QCOMPARE(without.value(0), QVariant(true));
    QVERIFY2(without.value(1).toInt() > 0, "a plain page shows a vertical scroll bar");
    wb->resize(209, 369);
}

void TestWebView::requestsReachTheServer_data() {
    QTest::addColumn<int>("kind"); // 0 upload, 1 leaderboard
    QTest::addColumn<TProfile>("prof");
    QTest::addColumn<QString>("requestLine");

    const QByteArray chinese = QByteArray::fromHex("cafdb6c0cde6bcd2"); // 数独玩家
    TProfile p = profile(chinese, 2, 95, 4711);
    QTest::newRow("upload, chinese name") << 0 << p
                                          << QString("GET "
                                                     "/revdata.php?nam=%CA%FD%B6%C0%CD%E6%BC%D2&UID=4711&"
                                                     "level=2&mintime=95&abc1=%1&abc2=%2&abc3=77 HTTP/1.1")
                                                 .arg(p.Abc1)
                                                 .arg(p.Abc2);
    p = profile("ab cd&level=5#x", 1, -1, 0);
    QTest::newRow("upload, name with & = # and a blank")
        << 0 << p
        << QString("GET "
                   "/revdata.php?nam=ab%20cd%26level%3D5%23x&UID=0&level=1&mintime=-1&abc1=%1&abc2=%2&abc3="
                   "77 HTTP/1.1")
               .arg(p.Abc1)
               .arg(p.Abc2);
    QTest::newRow("leaderboard") << 1 << TProfile{} << QString("GET /phb.php HTTP/1.1");
}

void TestWebView::requestsReachTheServer() {
    QFETCH(int, kind);
    QFETCH(TProfile, prof);
    QFETCH(QString, requestLine);
    QVERIFY(wb->view());
    server.requestLines.clear();

    const QString url =
        kind == 0 ? online::uploadUrl(server.host(), prof, 77) : online::leaderboardUrl(server.host());
    QVERIFY(loadAndWait([&] { wb->Navigate(url); }));
    QCOMPARE(pageRequests().value(0), requestLine);
    QCOMPARE(pageRequests().size(), 1);
    QCOMPARE(pageUrl(wb->view()), url);
    QCOMPARE(js("document.body.innerText").toString().trimmed(), LoopbackServer::answerText(requestLine));
}

int main(int argc, char** argv) {
#ifdef Q_OS_UNIX
    // The browser engine refuses its sandbox when run as root, as test machines often do.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    TWebBrowser::prepareApplication();
    QApplication app(argc, argv);
    TestWebView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webview.moc"
