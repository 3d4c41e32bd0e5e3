// SPDX-License-Identifier: GPL-3.0-or-later
// A page's bytes as the side panel gets them, decoded (by its <meta> charset, else UTF-8 or GBK)
// and cleaned for the rich-text engine:
// - the rebuilt page is well-formed UTF-16 and holds only the elements the panel writes; no style
//   in it names a resource;
// - its images are the page's own site's, within the bound, and named as the view maps them;
// - the rebuilt page, cleaned again, stays within the bounds, and a third cleaning changes nothing
//   (the second may still drop what only the page's address made whole: its images);
// - plain text cleaned is within the bounds, no longer than the text, and a fixed point.
#include "FuzzCheck.h"

#include "webview/PageCleaner.h"
#include "webview/WebPage.h"

#include <QRegularExpression>
#include <QSet>

namespace {

const QUrl kPageUrl(QStringLiteral("http://game.example:8080/phb.php?page=2"));

void checkRebuilt(const webview::CleanPage& page) {
    FUZZ_CHECK(fuzz::isWellFormed(page.html) && fuzz::isWellFormed(page.title));
    FUZZ_CHECK(page.html.startsWith(QLatin1String("<html><head>")) &&
               page.html.endsWith(QLatin1String("</body></html>")));
    static const QSet<QString> written = {"html", "head", "title", "style", "body", "p",  "div", "span", "b", "i",
                                          "code", "br",   "a",     "font",  "img",  "table", "tr",  "td",  "th"};
    static const QRegularExpression tag(QStringLiteral("</?([^\\s>/]*)"));
    for (auto it = tag.globalMatch(page.html); it.hasNext();) {
        const QString name = it.next().captured(1);
        FUZZ_CHECK(written.contains(name));
    }
    // The page's text may say anything, ' style="url(…)"' included (a text's quotes stay as they
    // are); its styles are where a resource could be named: the sheet, and style attributes
    // inside a tag, where no '<' or '>' of text can be (text writes them escaped).
    static const QRegularExpression styles(QStringLiteral("<style>(.*?)</style>|<[^<>]*\\sstyle=\"([^\"]*)\""),
                                           QRegularExpression::DotMatchesEverythingOption);
    for (auto it = styles.globalMatch(page.html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString css = m.captured(1) + m.captured(2);
        for (const char* resource : {"url(", "@import", "expression(", "javascript:", "file:"})
            FUZZ_CHECK(!css.contains(QLatin1String(resource), Qt::CaseInsensitive));
    }
    FUZZ_CHECK(page.images.size() <= webview::PageBounds().images);
    for (const QUrl& image : page.images)
        FUZZ_CHECK(image.host() == kPageUrl.host() && image.port() == kPageUrl.port() &&
                   image.scheme() == kPageUrl.scheme());
    static const QRegularExpression source(QStringLiteral("<img[^>]* src=\"([^\"]*)\""));
    for (auto it = source.globalMatch(page.html); it.hasNext();) {
        const int index = webview::imageIndex(it.next().captured(1));
        FUZZ_CHECK(index >= 0 && index < page.images.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body = fuzz::bytes(data, size).toByteArray();
    const QString text = webview::decodePage(body, "text/html");
    FUZZ_CHECK(fuzz::isWellFormed(text));

    const webview::CleanPage page = webview::cleanPage(text, kPageUrl);
    if (!page.refused) {
        checkRebuilt(page);
        const webview::CleanPage again = webview::cleanPage(page.html, kPageUrl);
        FUZZ_CHECK(!again.refused);
        checkRebuilt(again);
        const webview::CleanPage third = webview::cleanPage(again.html, kPageUrl);
        FUZZ_CHECK(!third.refused && third.html == again.html && third.title == again.title);
    }

    const webview::CleanPage plain = webview::cleanPlainText(text);
    if (!plain.refused) {
        FUZZ_CHECK(plain.plainText && fuzz::isWellFormed(plain.html));
        FUZZ_CHECK(plain.html.size() <= text.size() && !plain.html.contains(u'\r'));
        FUZZ_CHECK(webview::cleanPlainText(plain.html).html == plain.html);
    }
    return 0;
}
