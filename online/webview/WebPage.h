#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// What the side panel's web view decides about pages without touching a widget: how a page's bytes
// become text, where a link goes, what the page's body asks of the scroll bars, and the view's own
// error pages.
namespace online {

// The largest answer the panel shows; anything bigger is refused, not cut.
constexpr qint64 kMaxPageBytes = 1024 * 1024;
constexpr int kMaxRedirects = 5;
constexpr int kPageTimeoutMs = 10000;

// The charset named by a Content-Type header ("text/html; charset=gbk"), lower case; empty if none.
QByteArray charsetOfContentType(const QByteArray& contentType);
// The charset a page names for itself in a <meta> of its first kilobyte; empty if none.
QByteArray charsetOfMeta(const QByteArray& body);

// The page's text. The header's charset wins over the page's <meta>; with neither, valid UTF-8 is
// read as UTF-8 and anything else as GBK, as a browser on a Chinese desktop would.
QString decodePage(const QByteArray& body, const QByteArray& contentType);

enum class LinkAction { Navigate, ScrollToAnchor, OpenExternally, Ignore };

// A link clicked on the page at pageUrl: to the same site (scheme, host and port) it navigates
// the panel; to any other web site it goes to the desktop's browser; other schemes do nothing.
LinkAction linkAction(const QUrl& pageUrl, const QUrl& resolvedLink);
bool sameSite(const QUrl& a, const QUrl& b);

// Whether the page's <body style="..."> hides the horizontal and the vertical scroll bar.
struct HiddenScrollBars {
    bool horizontal = false;
    bool vertical = false;
};
HiddenScrollBars hiddenScrollBars(const QString& html);

// Why the panel shows its own page instead of the server's.
enum class PageFailure {
    Unreachable, // refused, host unknown, network down
    TimedOut,    // no complete answer in time
    TooLarge,    // over kMaxPageBytes
    NoPage,      // an HTTP error status with an empty body
    NotAPage,    // an answer that is neither HTML nor text
    TooManyRedirects,
    Unsupported, // an address the panel cannot open (not http, https or about:blank)
    Other,
};
// A short page in Chinese that names the site and what happened; detail is shown as given (the
// status code, a reason from the network layer).
QString errorPage(PageFailure failure, const QUrl& url, const QString& detail = {});

// "正在加载…", shown while a page takes its time.
QString loadingPage(const QUrl& url);

} // namespace online
