// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/WebPage.h"

#include "codec/Charsets.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace webview {
namespace {

// The pattern is built once and shared. It captures the name after an optional quote, whatever its
// case: "text/html; Charset = 'GBK'" gives "GBK", which the callers lower to "gbk".
const QRegularExpression& charsetParameter() {
    static const QRegularExpression re(QStringLiteral(R"(charset\s*=\s*["']?([A-Za-z0-9._:-]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// What a page of the panel's own quotes of the server, cut to fit far within a paragraph's bound
// whatever the server sent: a 60,000-character address or a reason phrase of a megabyte.
constexpr int kQuoted = 300;
// The text is cut before it is escaped, so an entity such as &amp; is never split. The escaped
// result can still grow past 301 characters.
QString escaped(const QString& text) {
    return (text.size() > kQuoted ? text.left(kQuoted) + QStringLiteral("…") : text).toHtmlEscaped();
}

// The port shows only when the address gives one explicitly. An address without a host is quoted
// whole.
QString siteName(const QUrl& url) {
    if (url.host().isEmpty()) return url.toString();
    return url.port() < 0 ? url.host() : QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
}

// "10", "1.5": the time-out in force, in seconds.
QString seconds(int ms) {
    // 10000 gives "10" and 1500 gives "1.5".
    return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 1);
}

// The panel's own pages look like the help page: the same 9-pt face, no frills.
QString ownPage(const QString& body) {
    return QStringLiteral("<style>BODY {FONT-SIZE:9pt;FONT-FAMILY:宋体}</style><body>") + body +
           QStringLiteral("</body>");
}

} // namespace

// Latin-1 maps every byte to a character, so no header fails to convert. Only the first match
// counts.
QByteArray charsetOfContentType(const QByteArray& contentType) {
    const auto m = charsetParameter().match(QString::fromLatin1(contentType));
    return m.hasMatch() ? m.captured(1).toLatin1().toLower() : QByteArray();
}

QByteArray charsetOfMeta(const QByteArray& body) {
    // <meta charset="gbk"> and <meta http-equiv="Content-Type" content="text/html; charset=gbk">
    static const QRegularExpression meta(QStringLiteral(R"(<meta\b[^>]*>)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Only the first 1024 bytes are read, as Latin-1, so multibyte text cannot fail here. A meta
    // cut off at that boundary has no closing ">" and is not matched. The first meta that names a
    // charset wins.
    const QString head = QString::fromLatin1(body.left(1024));
    for (auto it = meta.globalMatch(head); it.hasNext();) {
        const auto m = charsetParameter().match(it.next().captured(0));
        if (m.hasMatch()) return m.captured(1).toLatin1().toLower();
    }
    return {};
}

QString decodePage(const QByteArray& body, const QByteArray& contentType) {
    // A label the game does not decode itself counts as none (codec/Charsets.h).
    std::optional<codec::Charset> charset = codec::charsetOfLabel(charsetOfContentType(contentType));
    // The meta is consulted only when the header gives no charset that charsetOfLabel accepts. A
    // header naming Big5 therefore falls through to the page's own meta.
    if (!charset) charset = codec::charsetOfLabel(charsetOfMeta(body));
    if (charset) return codec::decode(*charset, body);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    // hasError covers the whole body, so a single invalid sequence sends all of it to GBK. An
    // empty body decodes to an empty string without error.
    return utf8.hasError() ? codec::decode(codec::Charset::Gbk, body) : text;
}

bool isWebAddress(const QUrl& url) {
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool panelFetches(const QUrl& url) {
    return isWebAddress(url) && url.scheme() == QLatin1String("http");
}

bool sameSite(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// The other-site check comes before the anchor check. A fragment link to another page of the same
// site, differing in path or query, navigates rather than scrolls.
LinkAction linkAction(const QUrl& pageUrl, const QUrl& link) {
    if (!isWebAddress(link)) {
        // A bare "#name" on a written page (about:blank) resolves to about:blank#name.
        if (link.hasFragment() && link.adjusted(QUrl::RemoveFragment) == pageUrl)
            return LinkAction::ScrollToAnchor;
        return LinkAction::Ignore;
    }
    if (!sameSite(pageUrl, link)) return LinkAction::OpenExternally;
    if (link.hasFragment() && link.adjusted(QUrl::RemoveFragment) == pageUrl.adjusted(QUrl::RemoveFragment))
        return LinkAction::ScrollToAnchor;
    return LinkAction::Navigate;
}

QString errorPage(PageFailure failure, const QUrl& url, const QString& detail, int timeoutMs) {
    const QString site = escaped(siteName(url));
    QString what;
    switch (failure) {
    case PageFailure::Unreachable:
        what = QStringLiteral("无法连接到服务器 %1。").arg(site);
        break;
    case PageFailure::TimedOut:
        // The two-argument arg() fills both places in one pass, so a "%2" inside the site name is
        // never replaced.
        what = QStringLiteral("服务器 %1 在 %2 秒内没有应答。").arg(site, seconds(timeoutMs));
        break;
    case PageFailure::CutOff:
        what = QStringLiteral("服务器 %1 的应答没有传完，连接就断开了。").arg(site);
        break;
    case PageFailure::Malformed:
        what = QStringLiteral("服务器 %1 的应答无法识别。").arg(site);
        break;
    case PageFailure::TooLarge:
        what = QStringLiteral("服务器 %1 返回的页面超过 1 MB，没有显示。").arg(site);
        break;
    case PageFailure::NoPage:
        what = QStringLiteral("服务器 %1 返回了错误，没有页面。").arg(site);
        break;
    case PageFailure::NotAPage:
        what = QStringLiteral("服务器 %1 返回的不是网页。").arg(site);
        break;
    case PageFailure::TooManyRedirects:
        what = QStringLiteral("服务器 %1 的页面转向次数过多。").arg(site);
        break;
    case PageFailure::TooComplex:
        what = QStringLiteral("服务器 %1 返回的页面过于复杂，没有显示。").arg(site);
        break;
    case PageFailure::Unsupported:
        what = QStringLiteral("无法打开这个地址。");
        break;
    case PageFailure::Other:
        what = QStringLiteral("无法打开服务器 %1 上的页面。").arg(site);
        break;
    }
    QString body = QStringLiteral("<b>无法显示此页</b><br><br>") + what;
    if (!detail.isEmpty()) body += QStringLiteral("<br>（") + escaped(detail) + QStringLiteral("）");
    body += QStringLiteral("<br><br>地址：") + escaped(url.toString());
    return ownPage(body);
}

QString offSitePage(const QUrl& from, const QUrl& to) {
    QString body =
        QStringLiteral("<b>此页转到了另一个网站</b><br><br>服务器 %1 把这个页面转到了 %2，面板里不打开。")
            .arg(escaped(siteName(from)), escaped(siteName(to)));
    // Offered only whole: an address cut short would open another page.
    const QString href = to.toString(QUrl::FullyEncoded);
    // A non-web address or one over kMaxLinkLength is shown only as escaped text, with no link.
    if (isWebAddress(to) && href.size() <= kMaxLinkLength) {
        body += QStringLiteral("<br><br>要在浏览器中打开，请点击：<br><a href=\"%1\">%2</a>")
                    .arg(href.toHtmlEscaped(), escaped(to.toString()));
    } else {
        body += QStringLiteral("<br><br>新地址：") + escaped(to.toString());
    }
    body += QStringLiteral("<br><br>原地址：") + escaped(from.toString());
    return ownPage(body);
}

QString loadingPage(const QUrl& url) {
    return ownPage(QStringLiteral("正在加载…<br><br>") + escaped(siteName(url)));
}

} // namespace webview
