// SPDX-License-Identifier: GPL-3.0-or-later
// The cleaner every page of the side panel goes through, on its own: what it keeps of a page, what
// it refuses, and the bound it puts on libxml2's own cost.
#include "PngChunks.h"
#include "webview/PageCleaner.h"
#include "webview/PageWorker.h"
#include "webview/PngCheck.h"
#include "webview/TagScan.h"
#include "webview/WebPage.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <thread>

#include <libxml/HTMLparser.h>

namespace {

// Relative links resolve against /dir/ on this host and port, as the expected rows show.
const QUrl kPage("http://game.example:8080/dir/page.php");

// The rebuilt body, between <body ...> and </body>.
QString body(const webview::CleanPage& page) {
    // Takes the text from the '>' closing the first <body ...> tag to the last </body>.
    const qsizetype start = page.html.indexOf(u'>', page.html.indexOf(u"<body")) + 1;
    return page.html.mid(start, page.html.lastIndexOf(u"</body>") - start);
}

QString head(const webview::CleanPage& page) {
    // 6 is the length of "<head>".
    const qsizetype start = page.html.indexOf(u"<head>") + 6;
    return page.html.mid(start, page.html.indexOf(u"</head>") - start);
}

// The most attributes libxml2 gives any element of the text, as the panel parses it.
int mostAttributesParsed(const QByteArray& html) {
    // RECOVER makes libxml2 build a tree from broken markup; ENC is ignored so the bytes are read
    // as UTF-8.
    htmlDocPtr doc = htmlReadMemory(html.constData(), int(html.size()), nullptr, "UTF-8",
                                    HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                        HTML_PARSE_NOWARNING | HTML_PARSE_IGNORE_ENC);
    int most = 0;
    // An explicit stack rather than recursion, so a deeply nested page cannot exhaust the call
    // stack.
    QList<xmlNode*> stack{xmlDocGetRootElement(doc)};
    while (!stack.isEmpty()) {
        xmlNode* n = stack.takeLast();
        // The root is null when libxml2 built no element, and then 0 is returned.
        if (!n) continue;
        int count = 0;
        for (xmlAttr* a = n->properties; a; a = a->next)
            ++count;
        most = std::max(most, count);
        for (xmlNode* c = n->children; c; c = c->next)
            stack << c;
    }
    // The document is freed only after the walk.
    xmlFreeDoc(doc);
    return most;
}

// Valueless, distinct attribute names: attributes(3) gives " a0 a1 a2".
QByteArray attributes(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i);
    return out;
}

using testpng::be32;
using testpng::chunk;
QByteArray zlib(const QByteArray& plain) {
    return qCompress(plain, 9).mid(4); // without Qt's length prefix
}
const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
// Grey pixels of one bit or of eight, whose image data is `data` as inflated, in `parts` chunks.
QByteArray greyPng(quint32 width, quint32 height, int depth, bool interlaced, const QByteArray& data,
                   int parts = 1, char colourType = 0) {
    // IHDR data: width, height, bit depth, colour type, two zero bytes for compression and filter
    // method, then the interlace flag, as the PNG standard lays it out.
    QByteArray png = kSignature + chunk("IHDR", be32(width) + be32(height) + char(depth) + colourType +
                                                    QByteArray(2, '\0') + char(interlaced ? 1 : 0));
    const QByteArray packed = zlib(data);
    // Rounds up so there are at most parts chunks: 23 bytes in 5 parts gives chunks of 5, 5, 5, 5
    // and 3.
    const qsizetype step = (packed.size() + parts - 1) / parts;
    for (qsizetype at = 0; at < packed.size(); at += step)
        png += chunk("IDAT", packed.mid(at, step));
    return png + chunk("IEND", {});
}
QByteArray encodedPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
// The chunk inserted after IHDR (which ends at byte 33).
QByteArray withChunk(const QByteArray& png, const QByteArray& extra) {
    // 8 bytes of signature, then IHDR's 4-byte length, 4-byte type, 13 bytes of data and 4-byte
    // CRC: 33.
    return png.left(33) + extra + png.mid(33);
}

} // namespace

// Tests the cleaner and its helpers directly, with no view and no network.
class TestPageCleaner : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a page and the exact body the cleaner must rebuild from it.
    void keepsAShortListCheckingEveryValue_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("kept");
        // Relative hrefs come out absolute on kPage's site, & stays escaped, and the colour name
        // red becomes #ff0000.
        QTest::newRow("what the game's pages use")
            << R"(<p class="t" align="center">a<br><b>b</b> <i>c</i> <a href="/phb.php?level=1&amp;page=2">d</a>)"
               R"(<font color="red">e</font></p>)"
            << R"(<p class="t" align="center">a<br><b>b</b> <i>c</i> )"
               R"(<a href="http://game.example:8080/phb.php?level=1&amp;page=2">d</a><font color="#ff0000">e</font></p>)";
        // The cleaner writes attributes in an order of its own (title before align on the td), and
        // the comparison is exact, so that order is part of what is tested.
        QTest::newRow("a table as the leaderboard has it")
            << R"(<table width="100%" cellspacing="0" cellpadding="2"><tr bgcolor="#e8eef7"><th align="right" )"
               R"(width="17%">名次</th><td align="center" title="奇门九数">3</td></tr></table>)"
            << R"(<table width="100%" cellspacing="0" cellpadding="2"><tr bgcolor="#e8eef7"><th align="right" )"
               R"(width="17%">名次</th><td title="奇门九数" align="center">3</td></tr></table>)";
        // These elements go together with everything inside them, so only "a" and "b" remain.
        QTest::newRow("scripts, styles and forms go with their content")
            << "<p>a<script>alert(1)</script><noscript>n</noscript><iframe "
               "src=x>f</iframe><textarea>t</textarea>"
               "<select><option>o</option></select><object data=x>o</object><svg><text>s</text></svg>b</p>"
            << "<p>ab</p>";
        // Void elements are dropped without swallowing what follows: every letter from a to m
        // survives.
        QTest::newRow("elements without content hide nothing that follows them")
            << "<p>a<embed src=x>b<b>c</b></p><p>d<source src=x>e<track src=x>f<param name=x>g<hr>h</p>"
               "<table><tr><td>i<embed>j</td></tr></table><p>k<input type=x>l<area>m"
            << "<p>ab<b>c</b></p><p>defgh</p><table><tr><td>ij</td></tr></table><p>klm</p>";
        // Headings and list items become divs, the list itself a div of divs, while unknown inline
        // elements leave only their text; onclick goes.
        QTest::newRow("other elements are flattened, blocks kept as blocks")
            << "<h1 onclick=x>T</h1><ul><li>one<li>two</ul><blink>x</blink><marquee>y</marquee><u>z</u>"
            << "<div>T</div><div><div>one</div><div>two</div></div>xyz";
        // Style keeps only allowed properties, a colour is written out in six hex digits with a
        // closing semicolon, and position is dropped.
        QTest::newRow("event handlers and unknown attributes go")
            << R"~(<p onmouseover="x()" id="i" lang="zh" style="color:#00f;position:fixed">a</p>)~"
            << R"(<p style="color:#0000ff;">a</p>)";
        // Each value is checked on its own; a failing attribute is dropped while the element
        // stays, and the font left with no attributes is flattened to its text.
        QTest::newRow("values out of range or of the wrong kind go")
            << R"~(<table width="99999" border="100" cellpadding="-1" bgcolor="url(x)"><tr><td colspan="99" )~"
               R"(rowspan="x" width="50%" valign="sideways">a</td></tr></table><font color="#12">b</font>)"
            << R"(<table><tr><td width="50%">a</td></tr></table>b)";
        // Links to the same site and to other http sites are made absolute (the blank becomes
        // %20), a fragment stays; javascript, even with a leading blank and in capitals, file,
        // data and mailto lose the element and keep its text.
        QTest::newRow("links: same site, other sites, fragments; never anything else")
            << R"(<a href="next.php">1</a><a href="//other.example/x y">2</a><a href="#top">3</a>)"
               R"~(<a href="javascript:alert(1)">4</a><a href="file:///etc/passwd">5</a><a href="data:text/html,x">6</a>)~"
               R"(<a href="mailto:a@b.c">7</a><a href=" JAVASCRIPT:x">8</a><a name="top">9</a>)"
            << R"(<a href="http://game.example:8080/dir/next.php">1</a><a href="http://other.example/x%20y">2</a>)"
               R"(<a href="#top">3</a>45678<a name="top">9</a>)";
        // Kept images are renamed :/sorvika-panel-image/N in order of appearance; the height of
        // 99999 is dropped, the width of 20 kept. "/etc/passwd" and ":/x.png" survive as paths on
        // the page's own site.
        QTest::newRow("images: the page's own site only, under a name of the view's")
            << R"(<img src="/a.png" width="20" height="99999"><img src="http://other.example/b.png">)"
               R"(<img src="file:///dev/zero"><img src="data:image/png;base64,AAAA"><img src="qrc:/x.png">)"
               R"(<img src=":/x.png"><img src="/etc/passwd"><img src="a.png">)"
            << R"(<img src=":/sorvika-panel-image/0" width="20"><img src=":/sorvika-panel-image/1">)"
               R"(<img src=":/sorvika-panel-image/2"><img src=":/sorvika-panel-image/3">)";
        // Trace: "a \t\n b" becomes "a b", the two separators become blanks, BEL and U+0085 vanish
        // so d, e and f join, and the no-break space stays.
        QTest::newRow("text: blanks run together, controls and paragraph separators go")
            << QString("<p>a \t\n b\u2029c\u2028d\u0007e\u0085f\u00a0g &lt;h&gt; &amp;</p>")
            << QString("<p>a b c def\u00a0g &lt;h&gt; &amp;</p>");
        // Unlike text, a title keeps its double blank and its encoded line break; only the tab
        // becomes a blank, and the markup stays escaped text.
        QTest::newRow("titles keep their blanks and lines, markup as text")
            << "<p title=\"a  b\tc&#10;&lt;style&gt;@import'/dev/zero'\">t</p>"
            << "<p title=\"a  b c&#10;&lt;style&gt;@import'/dev/zero'\">t</p>";
        // Stray text and elements in a table go, an empty row goes, nested tbody rows are lifted
        // into the one table, a lone cell becomes a div and an empty table is dropped.
        QTest::newRow("table rows and cells only where they belong")
            << "<table>stray<p>p</p><tr>x<td>a</td><b>y</b></tr><tr></tr><tbody><tr><td>b</td></"
               "tr><tbody><tr><td>c"
               "</td></tr></tbody></tbody></table><td>lone</td><table></table>"
            << "<table><tr><td>a</td></tr><tr><td>b</td></tr><tr><td>c</td></tr></table><div>lone</div>";
    }
    // Every row must be shown, not refused, and its body must match exactly.
    void keepsAShortListCheckingEveryValue() {
        QFETCH(QString, page);
        QFETCH(QString, kept);
        const webview::CleanPage clean = webview::cleanPage(page, kPage);
        QVERIFY(!clean.refused);
        QCOMPARE(body(clean), kept);
    }

    // The panel's own pages quote what the server sent, cut to fit: they are always shown.
    void ownPagesAlwaysFit_data() {
        // Each html is one of the panel's own pages, built around a long or short address or
        // reason, then put through the cleaner like any page.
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
        // 1 << 20 is 1,048,576 characters of reason, yet the page stays under 4,000.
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
        // The text quoted from the server is cut, so all four pages stay under 4,000 characters.
        QVERIFY(page.html.size() < 4000);
        QCOMPARE(page.html.contains("<a href="), offersLink);
    }

    void charsets_data() {
        // Bytes as received with the Content-Type header that came with them, and the text the
        // page must decode to.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text");
        // 数独 in GBK; U+20000, U+E7C7 and U+FFFF in GB18030's four-byte form.
        const QByteArray gbk = QByteArray::fromHex("cafdb6c0");
        QTest::newRow("gbk") << gbk << QByteArray("text/html; charset=GBK") << "数独";
        QTest::newRow("gb18030, four-byte characters")
            << QByteArray::fromHex("95328236") + gbk + QByteArray::fromHex("8135f437") + "a" + QByteArray::fromHex("8431a439")
            << QByteArray("text/html; charset=gb18030") << QString::fromUcs4(U"\U00020000数独\ue7c7a\uffff");
        QTest::newRow("gb18030, a zero-width no-break space inside")
            << "a" + QByteArray::fromHex("84319533") + "b" << QByteArray("text/html; charset=gb18030")
            << QString("a\ufeffb");
        // The expected text fixes how many bytes each damaged sequence gives up to U+FFFD and
        // which are read again as characters.
        QTest::newRow("gb18030, damaged")
            << QByteArray::fromHex("8130ff30" "81308130") + "x" + QByteArray::fromHex("8130")
            << QByteArray("text/html; charset=GB18030") << QString("\ufffd0\ufffd0\u0080x\ufffd");
        // With no charset in the header, the page's own <meta> chooses gb18030.
        QTest::newRow("gb18030 by meta") << "<meta charset=gb18030>" + QByteArray::fromHex("81308130")
                                          << QByteArray("text/html") << QString("<meta charset=gb18030>\u0080");
        // Labels the game does not decode itself count as none, on every platform.
        QTest::newRow("utf-7 is no label: markup stays visible as such")
            << QByteArray("+ADw-b+AD4-") << QByteArray("text/html; charset=UTF-7") << "+ADw-b+AD4-";
        QTest::newRow("big5 is no label: the page's <meta> is read")
            << "<meta charset=gbk>" + gbk << QByteArray("text/html; charset=big5") << "<meta charset=gbk>数独";
        // An unknown label counts as none, and bytes that are not valid UTF-8 are read as GBK.
        QTest::newRow("unknown label, not UTF-8: read as GBK")
            << gbk << QByteArray("text/html; charset=x-unknown") << "数独";
        // An iso-8859-1 label is read as windows-1252, so the byte 80 gives € rather than a
        // control character.
        QTest::newRow("windows-1252") << QByteArray::fromHex("80e9") << QByteArray("text/html; charset=iso-8859-1")
                                      << "€é";
    }
    void charsets() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, text);
        QCOMPARE(webview::decodePage(body, contentType), text);
    }

    // The panel fetches plain http alone; https is another site, opened by the desktop's browser.
    void addresses() {
        // panelFetches accepts http only, while isWebAddress takes https too; the https address is
        // handed to the desktop instead.
        QVERIFY(webview::panelFetches(QUrl("http://game.example:8080/phb.php")));
        QVERIFY(!webview::panelFetches(QUrl("https://game.example/phb.php")));
        QVERIFY(webview::isWebAddress(QUrl("https://game.example/phb.php")));
        // A file address, an http address with no host, javascript and about:blank are none of
        // them web addresses.
        for (const char* other : {"file:///etc/passwd", "http:///nohost", "javascript:x", "about:blank"})
            QVERIFY2(!webview::isWebAddress(QUrl(other)), other);
        const QUrl page("http://game.example/phb.php");
        // Same host but https: the panel does not fetch it, so the link is opened externally.
        QCOMPARE(webview::linkAction(page, QUrl("https://game.example/phb.php")),
                 webview::LinkAction::OpenExternally);
        QCOMPARE(webview::linkAction(page, QUrl("http://game.example/x")), webview::LinkAction::Navigate);
    }

    // PNG alone, known by its signature before a decoder sees it.
    void imagesArePngAlone() {
        // The same 8x8 blue image saved in the given format, so only the format differs between
        // cases.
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
        // A PNG behind a foreign signature is refused: the signature must stand at the very start.
        QVERIFY(webview::decodeImage(QByteArray::fromHex("ffd8ffe0") + encoded("PNG"))
                    .isNull()); // a JPEG's start
        QVERIFY(webview::decodeImage("GIF89a" + encoded("PNG")).isNull());
        // 40 bytes hold the signature and IHDR (33) and 7 bytes more, but no image data.
        QVERIFY(webview::decodeImage(encoded("PNG").left(40)).isNull()); // cut short
    }

    // An image reaches the decoder with nothing but its pixels, its data no longer than its size
    // needs (rows, filter bytes, interlace passes): no text, profile or data past the end of the
    // rows is ever inflated.
    void imagesCostWhatTheirSizeNeeds_data() {
        QTest::addColumn<QByteArray>("png");
        QTest::addColumn<bool>("shown");
        // Every pixel differs, so the final comparison would catch pixels lost or shifted by the
        // dropped chunks.
        QImage pixels(5, 3, QImage::Format_ARGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                pixels.setPixel(x, y, qRgba(x * 50, y * 80, 7, 200));
        const QByteArray plain = encodedPng(pixels);
        QTest::newRow("as Qt writes it") << plain << true;
        // 64 MB of text in 64 kB; a profile that is not even zlib; an animation's control chunk.
        const QByteArray bomb = zlib(QByteArray(64 << 20, 'x'));
        // The extra chunks go right after IHDR; the image must still be shown with none of their
        // text.
        QTest::newRow("compressed text, profile, animation: dropped, never inflated")
            << withChunk(plain, chunk("zTXt", QByteArray("Comment\0\0", 9) + bomb) +
                                    chunk("iTXt", QByteArray("Comment\0\1\0\0\0", 12) + bomb) +
                                    chunk("tEXt", "Title\0x") + chunk("iCCP", QByteArray("p\0\0", 3) + "junk") +
                                    chunk("acTL", be32(1) + be32(0)))
            << true;
        // 8x8 pixels of 8-bit grey: each row is a filter byte and 8 pixels, 9 bytes, and 8 rows
        // make 72.
        QTest::newRow("the rows exactly") << greyPng(8, 8, 8, false, QByteArray(8 * 9, '\0')) << true;
        QTest::newRow("the rows in many chunks") << greyPng(8, 8, 8, false, QByteArray(8 * 9, '\0'), 5) << true;
        // 73 and 16 MB are refused as data past the rows, 71 as a byte short.
        QTest::newRow("a byte past the rows") << greyPng(8, 8, 8, false, QByteArray(8 * 9 + 1, '\0')) << false;
        QTest::newRow("16 MB past the rows") << greyPng(8, 8, 8, false, QByteArray(16 << 20, '\0')) << false;
        QTest::newRow("a byte short") << greyPng(8, 8, 8, false, QByteArray(8 * 9 - 1, '\0')) << false;
        // Adam7: seven passes of 1, 1, 2, 2x2, 4x2, 4x4 and 8x4 pixels, each row with its filter byte.
        QTest::newRow("interlaced, the passes exactly")
            << greyPng(8, 8, 8, true, QByteArray(2 + 2 + 3 + 6 + 10 + 20 + 36, '\0')) << true;
        QTest::newRow("interlaced, a byte past") << greyPng(8, 8, 8, true, QByteArray(80, '\0')) << false;
        // 9 one-bit pixels take 2 bytes, plus the filter byte, 3 a row; two rows make 6.
        QTest::newRow("one bit a pixel, rows rounded up to bytes")
            << greyPng(9, 2, 1, false, QByteArray(2 * 3, '\0')) << true;
        QByteArray badCrc = plain;
        // Byte 32 is the last byte of IHDR's CRC, which runs from 29 to 32.
        badCrc[32] = char(badCrc[32] ^ 1); // IHDR's checksum
        QTest::newRow("a wrong checksum") << badCrc << false;
        QByteArray longChunk = plain;
        // Bytes 8 to 11 are IHDR's length field.
        longChunk.replace(8, 4, be32(0x7ffffff0)); // IHDR says more than the file holds
        QTest::newRow("a length past the end") << longChunk << false;
        // An upper-case first letter marks a chunk as critical in PNG, so an unknown one cannot be
        // skipped.
        QTest::newRow("a critical chunk no decoder knows") << withChunk(plain, chunk("QUUX", "x")) << false;
        // IEND is 12 bytes: a zero length, its type and its CRC.
        QTest::newRow("no end") << plain.left(plain.size() - 12) << false;
        // Colour type 3 is a palette image, and no PLTE chunk is sent.
        QTest::newRow("a palette image without its palette")
            << greyPng(8, 8, 8, false, QByteArray(8 * 9, '\0'), 1, 3) << false;
    }
    void imagesCostWhatTheirSizeNeeds() {
        QFETCH(QByteArray, png);
        QFETCH(bool, shown);
        const QImage image = webview::decodeImage(png);
        QCOMPARE(!image.isNull(), shown);
        // Only the row with the inserted chunks is compared further.
        if (!shown || !png.contains("zTXt")) return;
        QVERIFY(image.textKeys().isEmpty());
        // The same file with everything between IHDR and the first IDAT removed (IDAT's length
        // field sits 4 bytes before its type) must decode to the same image.
        const QImage expected = webview::decodeImage(png.left(33) + png.mid(png.indexOf("IDAT") - 4));
        QCOMPARE(image, expected);
    }

    // A page's images share one budget of decoding work; what a refused image inflated is spent too.
    void imagesOfAPageShareABudget() {
        // 72 bytes of rows for 64 pixels, within both parts of the budget.
        const QByteArray grey = greyPng(8, 8, 8, false, QByteArray(8 * 9, '\0'));
        webview::PngBudget left{100, 1000};
        QVERIFY(!webview::checkedPng(grey, 1024, 1 << 20, left).isEmpty());
        // 100 - 64 pixels leaves 36, and 1,000 - 72 inflated bytes leaves 928.
        QCOMPARE(left.pixels, qint64(36));
        QCOMPARE(left.inflated, qint64(1000 - 72));
        // Refused on pixels before inflating, so neither part of the budget moves.
        QVERIFY(webview::checkedPng(grey, 1024, 1 << 20, left).isEmpty()); // 64 pixels more than left
        QCOMPARE(left.pixels, qint64(36));

        left = {1 << 20, 1000};
        // Data 1 MB long overruns the rows and is refused, yet what was inflated before the
        // refusal is still taken from the budget.
        QVERIFY(webview::checkedPng(greyPng(8, 8, 8, false, QByteArray(1 << 20, '\0')), 1024, 1 << 20, left).isEmpty());
        QVERIFY(left.inflated < 1000 - 72);
        left = {1 << 20, 71};
        // 71 bytes left is one short of the 72 the rows need, so inflating never starts and
        // nothing is spent.
        QVERIFY(webview::checkedPng(grey, 1024, 1 << 20, left).isEmpty()); // never started
        QCOMPARE(left.inflated, qint64(71));
        // The width of 8 is beyond a limit of 7, and its 64 pixels beyond a limit of 63.
        QVERIFY(webview::checkedPng(grey, 7, 1 << 20, left).isEmpty()); // wider than allowed
        QVERIFY(webview::checkedPng(grey, 8, 63, left).isEmpty());     // more pixels than allowed
    }

    // Whatever an image's address says, what is fetched is an address on the page's own site.
    void imagesAreAddressesOnThePageSite() {
        // Five images but four addresses: the repeated /a.png is fetched once.
        const webview::CleanPage page = webview::cleanPage(
            QString(
                R"(<img src="/a.png"><img src=":/x.png"><img src="/etc/passwd"><img src="a.png"><img src="/a.png">)"),
            kPage);
        // ":/x.png" and "a.png" resolve under /dir/, and "/etc/passwd" becomes a path on the
        // game's own host.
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
        // The title is trimmed of its blanks and line break.
        QCOMPARE(page.title, QString("排行榜"));
        // @import, @media, url(), expression and behavior go; of the selectors, BODY
        // (lower-cased), .t and p.x stay while "div p", "*" and "#id" go; #222 is written out as
        // #222222.
        QCOMPARE(head(page),
                 QString("<title>排行榜</title><style>body,.t,p.x{font-size:9pt;font-family:宋体,'Noto "
                         "Sans',monospace;color:#222222;}a{color:#1a4fa0;text-decoration:none;}td{margin-"
                         "top:3px;}</style>"));
        // overflow-y:hidden on the body sets the flag rather than surviving as style; the body's
        // other properties go, so it is written bare.
        QVERIFY(page.hidesVerticalScrollBar);
        QVERIFY(!page.hidesHorizontalScrollBar);
        QVERIFY(page.html.contains("<body>x</body>"));
        QVERIFY(!page.html.contains("url", Qt::CaseInsensitive));
    }

    // The view cleans pages on a thread of its own: the result is the same there.
    void sameOnAnyThread() {
        // Uses a class, a table and a style sheet, so the thread runs the HTML parse and the
        // sheet's rules.
        const QString page =
            "<p class=t>a<b>b</b></p><table><tr><td>c</td></tr></table><style>p{color:red}</style>";
        const webview::CleanPage here = webview::cleanPage(page, kPage);
        webview::CleanPage there;
        // Joined before the comparison, so there is read only once the thread has finished.
        std::thread([&] { there = webview::cleanPage(page, kPage); }).join();
        QVERIFY(!here.html.isEmpty());
        QCOMPARE(there.html, here.html);
    }

    void plainText() {
        // Plain text is not parsed as markup: <b> stays as text, the tab stays, U+2029 becomes a
        // blank, CRLF becomes LF and NUL goes.
        const webview::CleanPage page = webview::cleanPlainText(QString("<b>a</b>\tb\u2029c\r\nd\u0000"));
        QVERIFY(page.plainText && !page.refused);
        QCOMPARE(page.html, QString("<b>a</b>\tb c\nd"));
        // 5,000 short lines are refused as "elements", and one line of 7,000 letters as "block".
        QCOMPARE(webview::cleanPlainText(QString("x\n").repeated(5000)).refusedBy, "elements");
        QCOMPARE(webview::cleanPlainText(QString("x").repeated(7000)).refusedBy, "block");
        // The layout's runs count as in HTML: 16 lines of 6,000 letters pass in one script and
        // direction, not alternating.
        QVERIFY(!webview::cleanPlainText((QString("ab").repeated(3000) + "\n").repeated(16)).refused);
        // Latin and Hebrew letters alternating change direction at every letter and are refused.
        QCOMPARE(webview::cleanPlainText((QString("a\u05d0").repeated(3000) + "\n").repeated(16)).refusedBy,
                 "direction");
        // Six scripts in turn change script at every letter and are refused as "scripts".
        QCOMPARE(webview::cleanPlainText((QString("a\u03b1\u0431\u0561\u0915\u0e01").repeated(1000) + "\n").repeated(16))
                     .refusedBy,
                 "scripts");
    }

    // Each bound holds where it says: a page at it is shown, one step beyond is refused whole.
    void refusedBeyondTheBounds_data() {
        // The default bounds, so each row's page sits at or just beyond the value the cleaner
        // holds to.
        const webview::PageBounds b;
        QTest::addColumn<QString>("atTheBound");
        QTest::addColumn<QString>("beyond");
        QTest::addColumn<QString>("bound");
        // html and body count among the elements and the depth.
        QTest::newRow("depth") << QString("<div>").repeated(b.depth - 2)
                               << QString("<div>").repeated(b.depth - 1) << "depth";
        // Each <b>x</b> is one element; elements - 2 of them with html and body reach the bound.
        QTest::newRow("elements") << QString("<b>x</b>").repeated(b.elements - 2)
                                  << QString("<b>x</b>").repeated(b.elements - 1) << "elements";
        // Each level opens a table, a row and a cell, so depth counts tables within cells.
        const auto nested = [](int depth) { return QString("<table><tr><td>").repeated(depth) + "x"; };
        QTest::newRow("tables in tables")
            << nested(b.tableDepth) << nested(b.tableDepth + 1) << "table depth";
        const auto cells = [](int rows, int columns, const QString& span) {
            return "<table>" +
                   ("<tr>" + QString("<td" + span + ">x</td>").repeated(columns) + "</tr>").repeated(rows) +
                   "</table>";
        };
        // tableCells / 10 rows of 10 reach the bound; one row more adds 10 cells.
        QTest::newRow("cells") << cells(b.tableCells / 10, 10, "") << cells(b.tableCells / 10 + 1, 10, "")
                               << "table cells";
        // Five cells spanning 4 count 20 a row, so tableCells / 20 rows reach the bound; spanning
        // 5 they count 25 a row.
        QTest::newRow("cells, spans counted") << cells(b.tableCells / 20, 5, " colspan=4")
                                              << cells(b.tableCells / 20, 5, " colspan=5") << "table cells";
        // Counted fourfold, tableCells / 40 - 1 rows of 10 reach tableCells - 40, while tableCells
        // / 40 rows reach tableCells before the outer cell is counted.
        QTest::newRow("cells in a table in a table counted four times")
            << "<table><tr><td>" + cells(b.tableCells / 40 - 1, 10, "") + "</td></tr></table>"
            << "<table><tr><td>" + cells(b.tableCells / 40, 10, "") + "</td></tr></table>"
            << "table cells";
        // Paragraphs of 1,000 characters, so a row's text is rounded down to a thousand; the page
        // beyond carries one paragraph more.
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
        // Each span a new size in the same family, written in capitals, so only sizes add up.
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
        // Digits go a level up after right-to-left letters (after Latin ones they go with them).
        QTest::newRow("changes of direction, digits after Arabic counted")
            << "<p>" + QString("a1 ").repeated(100) + QString("\u06281").repeated(b.directionRuns / 2)
            << "<p>" + QString("a1 ").repeated(100) + QString("\u06281").repeated(b.directionRuns / 2) + "a"
            << "direction";
        // U+20000 is a surrogate pair in a QString yet counts as one letter of its script.
        QTest::newRow("changes of script beyond the basic plane")
            << "<p>" + QString("\U00020000a").repeated(b.scriptRuns / 2)
            << "<p>" + QString("\U00020000a").repeated(b.scriptRuns / 2) + "\U00020000"
            << "scripts";
        // Blanks and digits count for no script, so each "数 1 a " changes script twice.
        QTest::newRow("changes of script, blanks and digits counting for none")
            << "<p>" + QString("数 1 a ").repeated(b.scriptRuns / 2) << "<p>" + QString("数 1 a ").repeated(b.scriptRuns / 2) + "数"
            << "scripts";
        // Each "数<br>" counts as two against the block, so block / 2 of them reach it.
        QTest::newRow("one block, line breaks counted")
            << "<p>" + QString("数<br>").repeated(b.block / 2)
            << "<p>" + QString("数<br>").repeated(b.block / 2 + 1) << "block";
        // One <p> with that many valueless attributes.
        const auto tag = [](int count) { return "<p" + QString::fromLatin1(attributes(count)) + ">x"; };
        QTest::newRow("attributes of one tag")
            << tag(b.attributesPerTag) << tag(b.attributesPerTag + 1) << "attributes";
        const auto rules = [](int count) {
            QString sheet;
            for (int i = 0; i < count; ++i)
                sheet += QString(".c%1{color:red}").arg(i);
            return "<style>" + sheet + "</style>x";
        };
        // Each rule is a class selector with one declaration.
        QTest::newRow("style rules") << rules(b.styleRules) << rules(b.styleRules + 1) << "style";
        QTest::newRow("style text") << "<style>" + QString(" ").repeated(b.styleText - 2) + "</style>x"
                                    << "<style>" + QString(" ").repeated(b.styleText) + "</style>x"
                                    << "style";
        // Identical addresses, yet every <img> counts against the bound.
        QTest::newRow("images") << QString("<img src=/i.png>").repeated(b.images)
                                << QString("<img src=/i.png>").repeated(b.images + 1) << "images";
    }
    // One step beyond must refuse the page whole, naming that bound and leaving no html at all.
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
        // Each row hides attributes from a naive scan; the scan's count must still be at least
        // libxml2's.
        QTest::addColumn<QByteArray>("html");
        const QByteArray many = attributes(40);
        QTest::newRow("plain") << "<p" + many + ">x";
        QTest::newRow("values quoted, unquoted, empty") << "<p a='1' b=\"2\" c=3 d= e" + many + ">";
        // A quoted '>' must not end the tag early, or the 40 attributes after it would go
        // uncounted.
        QTest::newRow("'>' inside quoted values") << "<p x=\">\" y='>'" + many + ">";
        QTest::newRow("no blanks between attributes")
            << QByteArray("<p ") + "a=\"1\"b=\"2\"c='3'd=\"4\"" + many + ">";
        // The quote opened inside the comment must not make the scan treat the tag after it as
        // quoted text.
        QTest::newRow("after a comment that opens a quote") << "<!-- <b x=\" --><p" + many + ">\"";
        // In a script a '<' and an unclosed quote must not hide the tag libxml2 finds after
        // </script>.
        QTest::newRow("in a script") << "<script>if (a<b) x = \"</script><p" + many + ">";
        // 4,001 characters, one more than 40 attributes' worth of 100.
        QTest::newRow("an attribute name of 4,001 characters")
            << "<p " + QByteArray("n").repeated(100 * 40 + 1) + ">";
        QTest::newRow("an element name of 4,000 characters")
            << "<p" + QByteArray("t").repeated(100 * 40) + ">";
        // Slashes and names starting with a digit are still counted as libxml2 counts them.
        QTest::newRow("bogus attributes and '/'") << "<p/ 9x /x //" + many + "/>";
        QTest::newRow("'<' inside a tag") << "<p <a" + many + ">";
        // A row as the game sends it, with no hiding.
        QTest::newRow("the game's leaderboard row")
            << QByteArray(R"(<td align="center" title="奇门九数">3</td><th align="right" width="17%">)");
    }
    void attributeScanNeverCountsLess() {
        QFETCH(QByteArray, html);
        // The scan must never count fewer than libxml2 parses, so no tag it lets through costs the
        // parser more than it counted.
        QVERIFY(webview::mostAttributesInOneTag(html, 1000) >= mostAttributesParsed(html));
    }
};

// No GUI is needed: cleaning, decoding and image checks run on QCoreApplication.
QTEST_GUILESS_MAIN(TestPageCleaner)
#include "tst_pagecleaner.moc"
