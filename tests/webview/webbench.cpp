// SPDX-License-Identifier: GPL-3.0-or-later
// How long the side panel keeps the event loop from running, page by page: a corpus of hostile
// pages of up to 1 MB and hostile answers (streams that never end, floods of headers, cut-off
// bodies, slow images), made here, and the game server's real leaderboard of 50 rows, each served
// from loopback and shown by the view as the game shows it; after each, the next press must reach
// the server. It also times the worker's decode of the largest images the panel accepts. A zero-interval timer beats whenever
// the loop is free; the longest gap between two beats, from the navigation until the page is laid
// out whole (its images included), is the time the window could not answer. Beside it: the
// processor time of the panel's page thread and the process's peak memory, each case on its own
// (on Linux, from /proc).
//
// Usage: webbench [runs [name]]   (default 3 runs of every page; under a display or
// QT_QPA_PLATFORM=offscreen); with a name, only the pages whose name holds it.
// SORVIKA_SERVER_BIN names the game server (the build's by default).
#include "LeaderboardServer.h"
#include "PngChunks.h"
#include "ServerKit.h"
#include "WebViewKit.h"
#include "online/HelpPage.h"
#include "webview/PageWorker.h"
#include "webview/TWebBrowser.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <unistd.h>

namespace {

constexpr qsizetype kMB = 1024 * 1024 - 4096; // a little under the panel's limit, headers included

struct Case {
    Case(QString n, QByteArray a, int i = 0, std::function<void(webview::TWebBrowser&)> s = {})
        : name(std::move(n)), answer(std::move(a)), images(i), show(std::move(s)) {}
    Case(QString n, Loopback::Stream s, int i = 0) : name(std::move(n)), stream(std::move(s)), images(i) {}
    QString name;
    QByteArray answer;                      // the whole HTTP answer
    Loopback::Stream stream;                // or one that never ends
    int images = 0;                         // images the view is expected to fetch
    std::function<void(webview::TWebBrowser&)> show; // instead of a navigation (the help page)
};

// The window thread's own processor time so far. On a busy machine a turn of the loop can take
// long because the thread waited for a processor, not because the view worked; this tells which.
qint64 threadCpuNs() {
#ifdef Q_OS_UNIX
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
#else
    return 0;
#endif
}

// The processor time so far of the view's page thread (named after its QThread), 0 where unknown.
qint64 pageThreadCpuNs() {
#ifdef Q_OS_LINUX
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("side panel")) continue;
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly)) return 0;
        // After the command's closing parenthesis: state is field 3, utime 14, stime 15.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13) return 0;
        const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();
        return ticks * 1000000000 / sysconf(_SC_CLK_TCK);
    }
#endif
    return 0;
}

// The process's peak resident memory since the last reset, in MB; 0 where unknown.
void resetPeakMemory() {
#ifdef Q_OS_LINUX
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
#endif
}
double peakMemoryMb() {
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
#endif
    return 0;
}

// The longest time between two turns of the event loop while it is on, and the most processor
// time the thread spent between two turns.
class Heartbeat {
public:
    Heartbeat() {
        beat_.setInterval(0);
        QObject::connect(&beat_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        clock_.start();
        last_ = 0;
        lastCpu_ = threadCpuNs();
        worst_ = worstCpu_ = 0;
        beat_.start();
    }
    void stop() {
        beat_.stop();
        tick();
    }
    // Work done outside the loop's turns (a forced layout), counted as one turn.
    void add(qint64 ns, qint64 cpuNs) {
        worst_ = std::max(worst_, ns);
        worstCpu_ = std::max(worstCpu_, cpuNs);
    }
    qint64 worst() const { return worst_; }
    qint64 worstCpu() const { return worstCpu_; }

private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        worst_ = std::max(worst_, now - last_);
        worstCpu_ = std::max(worstCpu_, cpu - lastCpu_);
        last_ = now;
        lastCpu_ = cpu;
    }
    QTimer beat_;
    QElapsedTimer clock_;
    qint64 last_ = 0, lastCpu_ = 0, worst_ = 0, worstCpu_ = 0;
};

// Runs the event loop until `done` holds (checked every few milliseconds); QTest::qWaitFor would
// sleep between its turns of the loop, and its sleeps would count as blocked time.
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    QEventLoop loop;
    QTimer check;
    QElapsedTimer clock;
    clock.start();
    bool met = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        met = done();
        if (met || clock.elapsed() > timeoutMs) loop.quit();
    });
    check.start(2);
    loop.exec();
    return met;
}

struct Run {
    double blockedMs;
    double cpuMs;
    double pageThreadMs;
    double peakMb;
    double shownMs;
    bool ok;
    QString ownPage; // the line that says why, when the panel showed its own page
};

Run runOnce(webview::TWebBrowser& view, Loopback& site, const Case& c) {
    view.Navigate(QStringLiteral("about:blank"));
    runUntil([] { return false; }, 50);
    site.routes["/page"] = c.answer;
    site.streams.remove("/page");
    if (!c.stream.piece.isEmpty()) site.streams["/page"] = c.stream;
    Heartbeat heartbeat;
    resetPeakMemory();
    const qint64 pageThreadStart = pageThreadCpuNs();
    QSignalSpy finished(&view, &webview::TWebBrowser::loadFinished);
    QSignalSpy images(&view, &webview::TWebBrowser::imageLoaded);
    QElapsedTimer sinceStart;
    heartbeat.start();
    sinceStart.start();
    QTimer::singleShot(0, &view, [&] {
        if (c.show) {
            c.show(view);
            emit view.loadFinished(true);
        } else {
            view.Navigate(site.url(QStringLiteral("/page")));
        }
    });
    if (!runUntil([&] { return !finished.isEmpty(); }, 60000)) qFatal("%s: no end", qPrintable(c.name));
    const double shownMs = sinceStart.nsecsElapsed() / 1e6;
    // Until the layout has settled (no change of size for a while) and every image is in.
    QElapsedTimer quiet;
    quiet.start();
    QObject::connect(view.document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                     &view, [&quiet] { quiet.restart(); });
    if (!runUntil([&] { return quiet.elapsed() > 300 && images.size() >= c.images; }, 60000))
        std::fprintf(stderr, "%s: did not settle\n", qPrintable(c.name));
    // Whatever layout is still to do is done now, and counted as blocked.
    QElapsedTimer rest;
    rest.start();
    const qint64 restCpu = threadCpuNs();
    (void)view.document()->size();
    heartbeat.add(rest.nsecsElapsed(), threadCpuNs() - restCpu);
    heartbeat.stop();
    const Run run{heartbeat.worst() / 1e6, heartbeat.worstCpu() / 1e6, (pageThreadCpuNs() - pageThreadStart) / 1e6,
                  peakMemoryMb(), shownMs, finished.first().first().toBool(),
                  view.toPlainText().section(u'\n', 2, 2).left(24)};
    // Whatever the page did, the next press reaches the server.
    const qsizetype requests = site.requestLines.size();
    finished.clear();
    view.Navigate(site.url(QStringLiteral("/after")));
    if (!runUntil([&] { return !finished.isEmpty(); }, 60000) || site.requestLines.size() <= requests ||
        site.requestLines.last() != QStringLiteral("GET /after HTTP/1.1"))
        qFatal("%s: the next press did not reach the server", qPrintable(c.name));
    return run;
}

// count spans, each with the style the function gives it.
QByteArray spans(int count, const std::function<QByteArray(int)>& style) {
    QByteArray page;
    for (int i = 0; i < count; ++i)
        page += "<span style=\"" + style(i) + "\">数独</span>";
    return page;
}

QByteArray png(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb(x * 7, y * 13, (x ^ y) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, "PNG");
    return bytes;
}

using testpng::be32;

// A PNG of `side` x `side` with `chunks` compressed text chunks of `inflated` zero bytes each before
// its pixels: a decoder that inflated them would make that much text out of a small file.
QByteArray pngWithTextBomb(int side, qsizetype inflated, int chunks = 1) {
    const QByteArray plain = png(side);
    const QByteArray zlib = qCompress(QByteArray(inflated, '\0'), 9).mid(4); // without Qt's length prefix
    const QByteArray text = testpng::chunk("zTXt", QByteArray("Comment\0\0", 9) + zlib);
    return plain.left(33) + text.repeated(chunks) + plain.mid(33); // after the signature and IHDR
}

// A PNG of `side` x `side` grey pixels whose image data inflates to `inflated` bytes, far more
// than its rows need.
QByteArray pngWithDataBomb(int side, qsizetype inflated) {
    const QByteArray header = be32(quint32(side)) + be32(quint32(side)) + QByteArray("\x08\x00\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + testpng::chunk("IHDR", header) +
           testpng::chunk("IDAT", qCompress(QByteArray(inflated, '\0'), 9).mid(4)) + testpng::chunk("IEND", {});
}

// How long the worker takes to decode an image, at worst of a few tries.
double decodeMs(const QByteArray& bytes, bool& decoded) {
    double worst = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        decoded = !webview::decodeImage(bytes).isNull();
        worst = std::max(worst, t.nsecsElapsed() / 1e6);
    }
    return worst;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    // The real leaderboard: the game server's first page of 50 rows.
    QTemporaryDir dir;
    ServerProcess server;
    startServerWithPlayers(server, dir.path(), 60, QStringLiteral("玩家%1号数独"));
    const HttpReply board = httpGet(server.port(), "/phb.php");
    if (board.status != 200) qFatal("no leaderboard");

    Loopback site;
    site.routes["/after"] = htmlPage("<p>after</p>");
    const QByteArray pngBytes = png(1024);
    site.routes["/big.png"] = response("200 OK", "Content-Type: image/png\r\n", pngBytes);
    QByteArray manyImages;
    for (int i = 0; i < 64; ++i)
        manyImages += "<img src=\"/big.png?" + QByteArray::number(i) + "\" width=\"20\" height=\"20\">";
    for (int i = 0; i < 64; ++i)
        site.routes["/big.png?" + QByteArray::number(i)] = site.routes["/big.png"];

    // The largest pages the bounds let through, for the worst the view may have to lay out.
    QByteArray widestTable = "<table border=\"1\">";
    for (int r = 0; r < 59; ++r)
        widestTable += "<tr>" + QByteArray("<td>数独玩家</td>").repeated(10) + "</tr>";
    widestTable += "</table>";
    // 3 x 2 cells, each with a table of one cell that holds 5 more: 6 + 6 * 4 + 30 * 16 = 510.
    QByteArray nestedWide = "<table>";
    for (int r = 0; r < 3; ++r)
        nestedWide += "<tr>" +
                      QByteArray("<td><table><tr><td><table><tr>" + QByteArray("<td>数独</td>").repeated(5) +
                                 "</tr></table></td></tr></table></td>")
                          .repeated(2) +
                      "</tr>";
    nestedWide += "</table>";
    QByteArray mostText;
    for (int i = 0; i < 16; ++i)
        mostText += "<p>" + QByteArray("数独练习，").repeated(1190) + "</p>";
    // Pages of the same size that make the layout pay for directions and scripts, and their
    // plain counterparts.
    QByteArray latin, arabicDigits, mostArabicDigits;
    for (int i = 0; i < 16; ++i) {
        latin += "<p>" + QByteArray("ab").repeated(2900) + "</p>";
        arabicDigits += "<p>" + QByteArray("\u0628" "1").repeated(2900) + "</p>";
    }
    mostArabicDigits = "<p>" + QByteArray("\u0628" "1").repeated(webview::PageBounds().directionRuns / 2 - 1) + "</p>" +
                       latin.mid(latin.size() / 16);
    const QByteArray plainLatin = ("ab" + QByteArray("ab").repeated(2999) + "\n").repeated(16);
    const QByteArray plainHebrew = (QByteArray("a\u05d0").repeated(3000) + "\n").repeated(16);
    QByteArray eighteen;
    for (const char* letter : {"a", "\u03b1", "\u0431", "\u0561", "\u05d0", "\u0628", "\u0915", "\u0995", "\u0e01",
                               "\u10d0", "\ud55c", "\u3042", "\u30a2", "\u6570", "\u1200", "\u0b95", "\u0a95", "\u1780"})
        eighteen += letter;
    const QByteArray plainScripts = (eighteen.repeated(6000 / 18) + "\n").repeated(16);
    const QByteArray plainText = "Content-Type: text/plain; charset=utf-8\r\n";
    // Images whose data the decoder would inflate far past what they show.
    const QByteArray textBomb = pngWithTextBomb(16, 320 << 20, 3);
    site.routes["/text-bomb.png"] = response("200 OK", "Content-Type: image/png\r\n", textBomb);
    const QByteArray dataBomb = pngWithDataBomb(16, 16 << 20);
    QByteArray textBombs, dataBombs;
    for (int i = 0; i < 4; ++i) {
        textBombs += "<img src=\"/text-bomb.png?" + QByteArray::number(i) + "\">";
        site.routes["/text-bomb.png?" + QByteArray::number(i)] = site.routes["/text-bomb.png"];
    }
    for (int i = 0; i < 64; ++i) {
        dataBombs += "<img src=\"/data-bomb.png?" + QByteArray::number(i) + "\">";
        site.routes["/data-bomb.png?" + QByteArray::number(i)] =
            response("200 OK", "Content-Type: image/png\r\n", dataBomb);
    }

    const QByteArray blocks1 = QByteArray("<p>") + QByteArray("数").repeated(5990);

    const webview::PageBounds bounds;
    QByteArray mostFaces;
    for (int f = 0; f < bounds.fontFamilies; ++f)
        for (int z = 0; z < bounds.fontSizes; ++z)
            for (const char* look : {"", "font-weight:bold;", "font-style:italic;", "font-weight:bold;font-style:italic;"})
                mostFaces += "<span style=\"" + QByteArray(look) + "font-family:Face" + QByteArray::number(f) +
                             ",SimSun;font-size:" + QByteArray::number(8 + z) + "pt\">数独 Sudoku </span>";
    QByteArray bidiOverrides;
    for (int p = 0; p < 16; ++p)
        bidiOverrides += "<p>" + QByteArray("\u202e\u05d0b\u202d\u05d1c\u2067d\u202b").repeated(5900 / 8) + "</p>";
    QByteArray mostDirections = "<p>";
    for (int i = 0; i < bounds.directionRuns / 2; ++i)
        mostDirections += "abc \u05d0\u05d1\u05d2 ";
    mostDirections += "</p>";
    QByteArray scripts;
    for (int p = 0; p < 16; ++p)
        scripts += "<p>" + QByteArray("数a").repeated(2900) + "</p>";
    QByteArray mostScripts;
    for (int p = 0; p < 16; ++p)
        mostScripts += "<p>" + QByteArray("数a").repeated(bounds.scriptRuns / 32) + QByteArray("数").repeated(5000) + "</p>";
    const QByteArray& chunked = hostile::kChunkedHead;
    const QByteArray slowImages = hostile::slowImages(site, 6, 2000, 20);

    QList<Case> corpus{
        {"help page (written, not fetched)",
         {},
         0,
         [](webview::TWebBrowser& v) { v.WriteDocument(online::helpPageDocument()); }},
        {"leaderboard, 50 rows (game server)",
         response("200 OK",
                  board.headers.contains("charset") ? "Content-Type: text/html; charset=utf-8\r\n"
                                                    : "Content-Type: text/html\r\n",
                  board.body.toUtf8())},
        {"tables nested 15 deep", htmlPage(hostile::nestedTables(15))},
        {"tables nested 20 deep", htmlPage(hostile::nestedTables(20))},
        {"tables nested 65,000 deep (1 MB)", htmlPage(hostile::nestedTables(int(kMB / 15)))},
        {"8,000 paragraphs (80 kB)", htmlPage(hostile::paragraphs(8000, 2))},
        {"99,000 paragraphs (1 MB)", htmlPage(hostile::paragraphs(int(kMB / 10), 2))},
        {"3,990 paragraphs of 20 characters", htmlPage(hostile::paragraphs(3990, 20))},
        {"1 MB of 0xFF, charset=gbk", htmlPage(QByteArray(kMB, '\xff'), "gbk")},
        {"1 MB of random bytes, charset=gbk", htmlPage(hostile::damagedGbk(kMB, 7), "gbk")},
        {"1 MB of damaged GBK, no charset",
         response("200 OK", {}, QByteArray::fromHex("cafd8120").repeated(kMB / 4))},
        {"one line of 1 MB", htmlPage(hostile::oneLine(kMB))},
        {"1 MB of <br> lines in one paragraph", htmlPage(hostile::lineBreaks(kMB))},
        {"a paragraph at the bound (5,990 characters)", htmlPage(blocks1)},
        {"1 MB of text/plain",
         response("200 OK", "Content-Type: text/plain; charset=utf-8\r\n",
                  ("数独练习" + QByteArray("x").repeated(60) + "\n").repeated(kMB / 73))},
        {"one tag of 130,000 attributes (1 MB)", htmlPage(hostile::attributes(kMB))},
        {"1 MB of <b>x</b>", htmlPage(hostile::elements(kMB))},
        {"1 MB of end tags without a start", htmlPage(hostile::unmatchedEndTags(kMB, 40))},
        {"local files, devices, qrc:, data:",
         htmlPage(hostile::localResources(QStringLiteral("/nonexistent/fifo"),
                                          QStringLiteral("/usr/share/pixmaps/debian-logo.png")))},
        {"table of 590 cells", htmlPage(widestTable)},
        {"tables 3 deep, 6 + 6 + 30 cells", htmlPage(nestedWide)},
        {"16 paragraphs, 95,000 characters", htmlPage(mostText)},
        {"64 images of 1024 x 1024", htmlPage(manyImages), 64},
        {"4 PNGs, each with text chunks inflating to 960 MB", htmlPage(textBombs + "<p>images</p>"), 4},
        {"64 PNGs of 16 x 16, each with data inflating to 16 MB", htmlPage(dataBombs + "<p>images</p>"), 64},
        {"redirect to another site", response("302 Found", "Location: http://example.org/\r\n", {})},
        // What the layout pays for beyond the characters: faces, sizes, directions, scripts.
        {"3,800 spans, a face each (refused)", htmlPage(spans(3800, [](int i) {
             return "font-family:F" + QByteArray::number(i);
         }))},
        {"3,800 spans, a size each (refused)", htmlPage(spans(3800, [](int i) {
             return "font-size:" + QByteArray::number(1 + i % 47) + "." + QByteArray::number(i / 47) + "pt";
         }))},
        {"every face x size x bold/italic the bounds let through", htmlPage(mostFaces)},
        {"16 paragraphs of nested bidi overrides", htmlPage(bidiOverrides)},
        {"the most changes of direction the bounds let through", htmlPage(mostDirections)},
        {"16 paragraphs of Han and Latin letters alternating (refused)", htmlPage(scripts)},
        {"the most changes of script the bounds let through", htmlPage(mostScripts)},
        {"16 paragraphs of 5,800 Latin letters", htmlPage(latin)},
        {"16 paragraphs of Arabic letters and digits alternating", htmlPage(arabicDigits)},
        {"Arabic and digits: the most changes the bounds let through", htmlPage(mostArabicDigits)},
        {"text/plain, 16 lines of 6,000 Latin letters", response("200 OK", plainText, plainLatin)},
        {"text/plain, 16 lines of Latin and Hebrew alternating", response("200 OK", plainText, plainHebrew)},
        {"text/plain, 16 lines of 18 scripts alternating", response("200 OK", plainText, plainScripts)},
        // Answers made to pin the connection or the window; each is followed by another press.
        {"chunks of one byte at 1 MB/s",
         Loopback::Stream{chunked, QByteArray("1\r\nx\r\n").repeated(1000), 1}},
        {"chunks of 64 KB at full speed",
         Loopback::Stream{chunked, "10000\r\n" + QByteArray(65536, 'x') + "\r\n", 0}},
        {"100 Continue without end", Loopback::Stream{{}, "HTTP/1.1 100 Continue\r\n\r\n", 0}},
        {"20,000 Set-Cookie headers", hostile::setCookies(20000)},
        {"a reason phrase of 1 MB", hostile::reasonPhrase(1024 * 1024)},
        {"cut off: 100,000 bytes said, 110 sent", hostile::cutOff()},
        {"packed with brotli, never asked for",
         response("200 OK", "Content-Type: text/html\r\nContent-Encoding: br\r\n", QByteArray(4096, '\x0b'))},
        {"a redirect to another site of 60,000 characters",
         response("302 Found", "Location: http://example.org/" + QByteArray(60000, 'p') + "\r\n", {})},
        {"a redirect within the site to a path of 60 KB",
         response("302 Found", "Location: /" + QByteArray(60 * 1024, 'p') + "\r\n", {})},
        {"six images trickling a byte every 2 s", htmlPage(slowImages + "<p>images</p>"), 6},
    };

    // Images are decoded off the window's thread; how long one keeps that thread, at the bounds.
    for (const auto& [name, bytes] : QList<std::pair<const char*, QByteArray>>{
             {"PNG of 1024 x 1024", pngBytes},
             {"PNG of 1024 x 1024 with a text chunk inflating to 256 MB", pngWithTextBomb(1024, 256 << 20)},
             {"PNG of 16 x 16 with data inflating to 16 MB", dataBomb}}) {
        bool decoded = false;
        const double ms = decodeMs(bytes, decoded);
        std::printf("decode: %s (%lld bytes): %.1f ms, %s\n", name, static_cast<long long>(bytes.size()), ms,
                    decoded ? "shown" : "refused");
    }

    webview::TWebBrowser view;
    view.resize(209, 369);
    view.setExternalOpener([](const QUrl&) {});
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) qFatal("view not exposed");

    std::printf(
        "| page | bytes | longest block (ms): worst of %d | median | the thread's own processor time in its "
        "busiest turn (ms): median | page thread's processor time (ms): median | peak memory (MB): worst | "
        "shown after (ms) | shown |\n",
        runs);
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (const Case& c : corpus) {
        if (!c.name.contains(only)) continue;
        QList<double> blocked, cpu, pageThread;
        double shown = 0, peak = 0;
        bool ok = false;
        QString ownPage;
        for (int r = 0; r < runs; ++r) {
            const Run run = runOnce(view, site, c);
            blocked << run.blockedMs;
            cpu << run.cpuMs;
            pageThread << run.pageThreadMs;
            peak = std::max(peak, run.peakMb);
            shown = std::max(shown, run.shownMs);
            ok = run.ok;
            ownPage = run.ownPage;
        }
        std::sort(blocked.begin(), blocked.end());
        std::sort(cpu.begin(), cpu.end());
        std::sort(pageThread.begin(), pageThread.end());
        const QString outcome =
            c.show ? QStringLiteral("the page")
            : ok   ? QStringLiteral("cleaned page")
                   : QStringLiteral("own page: ") + ownPage;
        std::printf("| %s | %lld | %.1f | %.1f | %.1f | %.0f | %.0f | %.0f | %s |\n", qPrintable(c.name),
                    static_cast<long long>(c.stream.piece.isEmpty() ? c.answer.size() : -1), blocked.last(),
                    blocked[blocked.size() / 2], cpu[cpu.size() / 2], pageThread[pageThread.size() / 2], peak, shown,
                    qPrintable(outcome));
        std::fflush(stdout);
    }
    return 0;
}
