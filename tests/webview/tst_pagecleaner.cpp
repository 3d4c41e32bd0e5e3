// SPDX-License-Identifier: GPL-3.0-or-later
// The cleaner every page of the side panel goes through, on its own: what it keeps of a page, what
// it refuses, and the bound it puts on libxml2's own cost.
#include "webview/PageCleaner.h"
#include "webview/PageWorker.h"
#include "webview/TagScan.h"
#include "webview/WebPage.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <thread>

#include <libxml/HTMLparser.h>

namespace {

const QUrl kPage("http://game.example:8080/dir/page.php");

// The rebuilt body, between <body ...> and </body>.
QString body(const webview::CleanPage& page) {
    const qsizetype start = page.html.indexOf(u'>', page.html.indexOf(u"<body")) + 1;
    return page.html.mid(start, page.html.lastIndexOf(u"</body>") - start);
}

QString head(const webview::CleanPage& page) {
    const qsizetype start = page.html.indexOf(u"<head>") + 6;
    return page.html.mid(start, page.html.indexOf(u"</head>") - start);
}

// The most attributes libxml2 gives any element of the text, as the panel parses it.
int mostAttributesParsed(const QByteArray& html) {
    htmlDocPtr doc = htmlReadMemory(html.constData(), int(html.size()), nullptr, "UTF-8",
                                    HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                        HTML_PARSE_NOWARNING | HTML_PARSE_IGNORE_ENC);
    int most = 0;
    QList<xmlNode*> stack{xmlDocGetRootElement(doc)};
    while (!stack.isEmpty()) {
        xmlNode* n = stack.takeLast();
        if (!n) continue;
        int count = 0;
        for (xmlAttr* a = n->properties; a; a = a->next)
            ++count;
        most = std::max(most, count);
        for (xmlNode* c = n->children; c; c = c->next)
            stack << c;
    }
    xmlFreeDoc(doc);
    return most;
}

QByteArray attributes(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i);
    return out;
}

} // namespace

class TestPageCleaner : public QObject {
    Q_OBJECT

private slots:
    void keepsAShortListCheckingEveryValue_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("kept");
        QTest::newRow("what the game's pages use")
            << R"(<p class="t" align="center">a<br><b>b</b> <i>c</i> <a href="/phb.php?level=1&amp;page=2">d</a>)"
               R"(<font color="red">e</font></p>)"
            << R"(<p class="t" align="center">a<br><b>b</b> <i>c</i> )"
               R"(<a href="http://game.example:8080/phb.php?level=1&amp;page=2">d</a><font color="#ff0000">e</font></p>)";
        QTest::newRow("a table as the leaderboard has it")
            << R"(<table width="100%" cellspacing="0" cellpadding="2"><tr bgcolor="#e8eef7"><th align="right" )"
               R"(width="17%">名次</th><td align="center" title="奇门九数">3</td></tr></table>)"
            << R"(<table width="100%" cellspacing="0" cellpadding="2"><tr bgcolor="#e8eef7"><th align="right" )"
               R"(width="17%">名次</th><td title="奇门九数" align="center">3</td></tr></table>)";
        QTest::newRow("scripts, styles and forms go with their content")
            << "<p>a<script>alert(1)</script><noscript>n</noscript><iframe "
               "src=x>f</iframe><textarea>t</textarea>"
               "<select><option>o</option></select><object data=x>o</object><svg><text>s</text></svg>b</p>"
            << "<p>ab</p>";
        QTest::newRow("other elements are flattened, blocks kept as blocks")
            << "<h1 onclick=x>T</h1><ul><li>one<li>two</ul><blink>x</blink><marquee>y</marquee><u>z</u>"
            << "<div>T</div><div><div>one</div><div>two</div></div>xyz";
        QTest::newRow("event handlers and unknown attributes go")
            << R"~(<p onmouseover="x()" id="i" lang="zh" style="color:#00f;position:fixed">a</p>)~"
            << R"(<p style="color:#0000ff;">a</p>)";
        QTest::newRow("values out of range or of the wrong kind go")
            << R"~(<table width="99999" border="100" cellpadding="-1" bgcolor="url(x)"><tr><td colspan="99" )~"
               R"(rowspan="x" width="50%" valign="sideways">a</td></tr></table><font color="#12">b</font>)"
            << R"(<table><tr><td width="50%">a</td></tr></table>b)";
        QTest::newRow("links: same site, other sites, fragments; never anything else")
            << R"(<a href="next.php">1</a><a href="//other.example/x y">2</a><a href="#top">3</a>)"
               R"~(<a href="javascript:alert(1)">4</a><a href="file:///etc/passwd">5</a><a href="data:text/html,x">6</a>)~"
               R"(<a href="mailto:a@b.c">7</a><a href=" JAVASCRIPT:x">8</a><a name="top">9</a>)"
            << R"(<a href="http://game.example:8080/dir/next.php">1</a><a href="http://other.example/x%20y">2</a>)"
               R"(<a href="#top">3</a>45678<a name="top">9</a>)";
        QTest::newRow("images: the page's own site only, under a name of the view's")
            << R"(<img src="/a.png" width="20" height="99999"><img src="http://other.example/b.png">)"
               R"(<img src="file:///dev/zero"><img src="data:image/png;base64,AAAA"><img src="qrc:/x.png">)"
               R"(<img src=":/x.png"><img src="/etc/passwd"><img src="a.png">)"
            << R"(<img src=":/sorvika-panel-image/0" width="20"><img src=":/sorvika-panel-image/1">)"
               R"(<img src=":/sorvika-panel-image/2"><img src=":/sorvika-panel-image/3">)";
        QTest::newRow("text: blanks run together, controls and paragraph separators go")
            << QString("<p>a \t\n b\u2029c\u2028d\u0007e\u0085f\u00a0g &lt;h&gt; &amp;</p>")
            << QString("<p>a b c def\u00a0g &lt;h&gt; &amp;</p>");
        QTest::newRow("titles keep their blanks and lines, markup as text")
            << "<p title=\"a  b\tc&#10;&lt;style&gt;@import'/dev/zero'\">t</p>"
            << "<p title=\"a  b c&#10;&lt;style&gt;@import'/dev/zero'\">t</p>";
        QTest::newRow("table rows and cells only where they belong")
            << "<table>stray<p>p</p><tr>x<td>a</td><b>y</b></tr><tr></tr><tbody><tr><td>b</td></"
               "tr><tbody><tr><td>c"
               "</td></tr></tbody></tbody></table><td>lone</td><table></table>"
            << "<table><tr><td>a</td></tr><tr><td>b</td></tr><tr><td>c</td></tr></table><div>lone</div>";
    }
    void keepsAShortListCheckingEveryValue() {
        QFETCH(QString, page);
        QFETCH(QString, kept);
        const webview::CleanPage clean = webview::cleanPage(page, kPage);
        QVERIFY(!clean.refused);
        QCOMPARE(body(clean), kept);
    }

    // The panel's own pages quote what the server sent, cut to fit: they are always shown.
    void ownPagesAlwaysFit_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("offersLink");
        const QString longPath = "/" + QString("p").repeated(60 * 1024);
        const QUrl site("http://game.example:8080/phb.php");
        QTest::newRow("a redirect to another site, 60,000 characters")
            << webview::offSitePage(site, QUrl("http://other.example" + longPath)) << false;
        QTest::newRow("a redirect to another site, short")
            << webview::offSitePage(site, QUrl("https://other.example/x?y=1")) << true;
        QTest::newRow("an error on a path of 60 KB")
            << webview::errorPage(webview::PageFailure::TooManyRedirects,
                                  QUrl("http://game.example" + longPath))
            << false;
        QTest::newRow("a reason phrase of 1 MB")
            << webview::errorPage(webview::PageFailure::NoPage, site,
                                  "HTTP 404 " + QString("x").repeated(1 << 20))
            << false;
    }
    void ownPagesAlwaysFit() {
        QFETCH(QString, html);
        QFETCH(bool, offersLink);
        const webview::CleanPage page = webview::cleanPage(html, QUrl("http://game.example:8080/"));
        QVERIFY2(!page.refused, page.refusedBy);
        QVERIFY(page.html.size() < 4000);
        QCOMPARE(page.html.contains("<a href="), offersLink);
    }

    void charsets_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text");
        // 数独 in GBK; U+20000, U+1E3F and U+FFFF in GB18030's four-byte form.
        const QByteArray gbk = QByteArray::fromHex("cafdb6c0");
        QTest::newRow("gbk") << gbk << QByteArray("text/html; charset=GBK") << "数独";
        QTest::newRow("gb18030, four-byte characters")
            << QByteArray::fromHex("95328236") + gbk + QByteArray::fromHex("8135f437") + "a" + QByteArray::fromHex("8431a439")
            << QByteArray("text/html; charset=gb18030") << QString::fromUcs4(U"\U00020000数独\u1e3fa\uffff");
        QTest::newRow("gb18030, a zero-width no-break space inside")
            << "a" + QByteArray::fromHex("84319533") + "b" << QByteArray("text/html; charset=gb18030")
            << QString("a\ufeffb");
        QTest::newRow("gb18030, damaged")
            << QByteArray::fromHex("8130ff30" "81308130") + "x" + QByteArray::fromHex("8130")
            << QByteArray("text/html; charset=GB18030") << QString("\ufffd0\ufffd0\u0080x\ufffd");
        QTest::newRow("gb18030 by meta") << "<meta charset=gb18030>" + QByteArray::fromHex("81308130")
                                          << QByteArray("text/html") << QString("<meta charset=gb18030>\u0080");
    }
    void charsets() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, text);
        QCOMPARE(webview::decodePage(body, contentType), text);
    }

    // The panel fetches plain http alone; https is another site, opened by the desktop's browser.
    void addresses() {
        QVERIFY(webview::panelFetches(QUrl("http://game.example:8080/phb.php")));
        QVERIFY(!webview::panelFetches(QUrl("https://game.example/phb.php")));
        QVERIFY(webview::isWebAddress(QUrl("https://game.example/phb.php")));
        for (const char* other : {"file:///etc/passwd", "http:///nohost", "javascript:x", "about:blank"})
            QVERIFY2(!webview::isWebAddress(QUrl(other)), other);
        const QUrl page("http://game.example/phb.php");
        QCOMPARE(webview::linkAction(page, QUrl("https://game.example/phb.php")),
                 webview::LinkAction::OpenExternally);
        QCOMPARE(webview::linkAction(page, QUrl("http://game.example/x")), webview::LinkAction::Navigate);
    }

    // PNG alone, known by its signature before a decoder sees it.
    void imagesArePngAlone() {
        const auto encoded = [](const char* format) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::blue);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return bytes;
        };
        QCOMPARE(webview::decodeImage(encoded("PNG")).size(), QSize(8, 8));
        QVERIFY(webview::decodeImage(encoded("BMP")).isNull());
        QVERIFY(webview::decodeImage(QByteArray::fromHex("ffd8ffe0") + encoded("PNG"))
                    .isNull()); // a JPEG's start
        QVERIFY(webview::decodeImage("GIF89a" + encoded("PNG")).isNull());
        QVERIFY(webview::decodeImage(encoded("PNG").left(40)).isNull()); // cut short
    }

    // Whatever an image's address says, what is fetched is an address on the page's own site.
    void imagesAreAddressesOnThePageSite() {
        const webview::CleanPage page = webview::cleanPage(
            QString(
                R"(<img src="/a.png"><img src=":/x.png"><img src="/etc/passwd"><img src="a.png"><img src="/a.png">)"),
            kPage);
        QCOMPARE(page.images, (QList<QUrl>{QUrl("http://game.example:8080/a.png"),
                                           QUrl("http://game.example:8080/dir/:/x.png"),
                                           QUrl("http://game.example:8080/etc/passwd"),
                                           QUrl("http://game.example:8080/dir/a.png")}));
    }

    void headTitleAndStyle() {
        const webview::CleanPage page = webview::cleanPage(
            QString(
                "<title> 排行榜\n </title><style>@import url(file:///etc/passwd); BODY, .t, p.x, div p, *, "
                "#id {"
                "font-size:9pt; font-family:宋体,'Noto Sans',monospace; color:#222; background:url(/x.png);"
                "background-color:expression(x); behavior:url(x.htc)}"
                "@media screen { p { color: red } } a{color:#1a4fa0;text-decoration:none} "
                "td{margin-top:3px}</style>"
                "<body style=\"overflow-y:hidden;font-size:200pt;background-image:url(/y.png)\">x"),
            kPage);
        QCOMPARE(page.title, QString("排行榜"));
        QCOMPARE(head(page),
                 QString("<title>排行榜</title><style>body,.t,p.x{font-size:9pt;font-family:宋体,'Noto "
                         "Sans',monospace;color:#222222;}a{color:#1a4fa0;text-decoration:none;}td{margin-"
                         "top:3px;}</style>"));
        QVERIFY(page.hidesVerticalScrollBar);
        QVERIFY(!page.hidesHorizontalScrollBar);
        QVERIFY(page.html.contains("<body>x</body>"));
        QVERIFY(!page.html.contains("url", Qt::CaseInsensitive));
    }

    // The view cleans pages on a thread of its own: the result is the same there.
    void sameOnAnyThread() {
        const QString page =
            "<p class=t>a<b>b</b></p><table><tr><td>c</td></tr></table><style>p{color:red}</style>";
        const webview::CleanPage here = webview::cleanPage(page, kPage);
        webview::CleanPage there;
        std::thread([&] { there = webview::cleanPage(page, kPage); }).join();
        QVERIFY(!here.html.isEmpty());
        QCOMPARE(there.html, here.html);
    }

    void plainText() {
        const webview::CleanPage page = webview::cleanPlainText(QString("<b>a</b>\tb\u2029c\r\nd\u0000"));
        QVERIFY(page.plainText && !page.refused);
        QCOMPARE(page.html, QString("<b>a</b>\tb c\nd"));
        QCOMPARE(webview::cleanPlainText(QString("x\n").repeated(5000)).refusedBy, "elements");
        QCOMPARE(webview::cleanPlainText(QString("x").repeated(7000)).refusedBy, "block");
    }

    // Each bound holds where it says: a page at it is shown, one step beyond is refused whole.
    void refusedBeyondTheBounds_data() {
        const webview::PageBounds b;
        QTest::addColumn<QString>("atTheBound");
        QTest::addColumn<QString>("beyond");
        QTest::addColumn<QString>("bound");
        // html and body count among the elements and the depth.
        QTest::newRow("depth") << QString("<div>").repeated(b.depth - 2)
                               << QString("<div>").repeated(b.depth - 1) << "depth";
        QTest::newRow("elements") << QString("<b>x</b>").repeated(b.elements - 2)
                                  << QString("<b>x</b>").repeated(b.elements - 1) << "elements";
        const auto nested = [](int depth) { return QString("<table><tr><td>").repeated(depth) + "x"; };
        QTest::newRow("tables in tables")
            << nested(b.tableDepth) << nested(b.tableDepth + 1) << "table depth";
        const auto cells = [](int rows, int columns, const QString& span) {
            return "<table>" +
                   ("<tr>" + QString("<td" + span + ">x</td>").repeated(columns) + "</tr>").repeated(rows) +
                   "</table>";
        };
        QTest::newRow("cells") << cells(b.tableCells / 10, 10, "") << cells(b.tableCells / 10 + 1, 10, "")
                               << "table cells";
        QTest::newRow("cells, spans counted") << cells(b.tableCells / 20, 5, " colspan=4")
                                              << cells(b.tableCells / 20, 5, " colspan=5") << "table cells";
        QTest::newRow("cells in a table in a table counted four times")
            << "<table><tr><td>" + cells(b.tableCells / 40 - 1, 10, "") + "</td></tr></table>"
            << "<table><tr><td>" + cells(b.tableCells / 40, 10, "") + "</td></tr></table>"
            << "table cells";
        const auto paragraphs = [](qsizetype characters) {
            return QString("<p>" + QString("数").repeated(1000)).repeated(characters / 1000);
        };
        QTest::newRow("text") << paragraphs(b.text) << paragraphs(b.text + 1000) << "text";
        // What the layout pays for beyond the characters; the style sheet's faces count with the attributes'.
        const auto faces = [](int count) {
            QString page = "<style>p{font-family:Sheet}</style>";
            for (int i = 1; i < count; ++i)
                page += "<span style=\"font-family:F" + QString::number(i) + ";font-size:9pt\">x</span>";
            return page;
        };
        QTest::newRow("font families") << faces(b.fontFamilies) << faces(b.fontFamilies + 1) << "font families";
        const auto sizes = [](int count) {
            QString page;
            for (int i = 0; i < count; ++i)
                page += "<span style=\"font-size:" + QString::number(8 + i) + "pt;FONT-FAMILY:宋体\">x</span>";
            return page;
        };
        QTest::newRow("font sizes") << sizes(b.fontSizes) << sizes(b.fontSizes + 1) << "font sizes";
        // The first strong character counts when it is right-to-left, as does every change after it.
        QTest::newRow("changes of direction")
            << "<p>" + QString("\u05d0a").repeated(b.directionRuns / 2) << "<p>" + QString("\u05d0a").repeated(b.directionRuns / 2) + "\u05d0"
            << "direction";
        QTest::newRow("changes of script, blanks and digits counting for none")
            << "<p>" + QString("数 1 a ").repeated(b.scriptRuns / 2) << "<p>" + QString("数 1 a ").repeated(b.scriptRuns / 2) + "数"
            << "scripts";
        QTest::newRow("one block, line breaks counted")
            << "<p>" + QString("数<br>").repeated(b.block / 2)
            << "<p>" + QString("数<br>").repeated(b.block / 2 + 1) << "block";
        const auto tag = [](int count) { return "<p" + QString::fromLatin1(attributes(count)) + ">x"; };
        QTest::newRow("attributes of one tag")
            << tag(b.attributesPerTag) << tag(b.attributesPerTag + 1) << "attributes";
        const auto rules = [](int count) {
            QString sheet;
            for (int i = 0; i < count; ++i)
                sheet += QString(".c%1{color:red}").arg(i);
            return "<style>" + sheet + "</style>x";
        };
        QTest::newRow("style rules") << rules(b.styleRules) << rules(b.styleRules + 1) << "style";
        QTest::newRow("style text") << "<style>" + QString(" ").repeated(b.styleText - 2) + "</style>x"
                                    << "<style>" + QString(" ").repeated(b.styleText) + "</style>x"
                                    << "style";
        QTest::newRow("images") << QString("<img src=/i.png>").repeated(b.images)
                                << QString("<img src=/i.png>").repeated(b.images + 1) << "images";
    }
    void refusedBeyondTheBounds() {
        QFETCH(QString, atTheBound);
        QFETCH(QString, beyond);
        QFETCH(QString, bound);
        const webview::CleanPage shown = webview::cleanPage(atTheBound, kPage);
        QVERIFY2(!shown.refused, shown.refusedBy);
        const webview::CleanPage refused = webview::cleanPage(beyond, kPage);
        QVERIFY(refused.refused);
        QCOMPARE(QString(refused.refusedBy), bound);
        QVERIFY(refused.html.isEmpty());
    }

    // libxml2's parser costs the square of a tag's attributes; the scan that refuses big tags before
    // it runs must never count fewer than the parser would find, however the tag is hidden.
    void attributeScanNeverCountsLess_data() {
        QTest::addColumn<QByteArray>("html");
        const QByteArray many = attributes(40);
        QTest::newRow("plain") << "<p" + many + ">x";
        QTest::newRow("values quoted, unquoted, empty") << "<p a='1' b=\"2\" c=3 d= e" + many + ">";
        QTest::newRow("'>' inside quoted values") << "<p x=\">\" y='>'" + many + ">";
        QTest::newRow("no blanks between attributes")
            << QByteArray("<p ") + "a=\"1\"b=\"2\"c='3'd=\"4\"" + many + ">";
        QTest::newRow("after a comment that opens a quote") << "<!-- <b x=\" --><p" + many + ">\"";
        QTest::newRow("in a script") << "<script>if (a<b) x = \"</script><p" + many + ">";
        QTest::newRow("an attribute name of 4,001 characters")
            << "<p " + QByteArray("n").repeated(100 * 40 + 1) + ">";
        QTest::newRow("an element name of 4,000 characters")
            << "<p" + QByteArray("t").repeated(100 * 40) + ">";
        QTest::newRow("bogus attributes and '/'") << "<p/ 9x /x //" + many + "/>";
        QTest::newRow("'<' inside a tag") << "<p <a" + many + ">";
        QTest::newRow("the game's leaderboard row")
            << QByteArray(R"(<td align="center" title="奇门九数">3</td><th align="right" width="17%">)");
    }
    void attributeScanNeverCountsLess() {
        QFETCH(QByteArray, html);
        QVERIFY(webview::mostAttributesInOneTag(html, 1000) >= mostAttributesParsed(html));
    }
};

QTEST_GUILESS_MAIN(TestPageCleaner)
#include "tst_pagecleaner.moc"
