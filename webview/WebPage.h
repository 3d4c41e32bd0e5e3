// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// What the side panel's web view decides about pages without touching a widget: how a page's bytes
// become text, where a link goes, and the view's own pages.
namespace webview {

// The largest answer the panel shows; anything bigger is refused, not cut.
constexpr qint64 kMaxPageBytes = 1024 * 1024;
constexpr int kMaxRedirects = 5;
constexpr int kPageTimeoutMs = 10000;

// The charset named by a Content-Type header ("text/html; charset=gbk"), lower case; empty if none.
QByteArray charsetOfContentType(const QByteArray& contentType);
// The charset a page names for itself in a <meta> of its first kilobyte; empty if none.
QByteArray charsetOfMeta(const QByteArray& body);

// The page's text. The header's charset wins over the page's <meta>; a charset the game does not
// decode itself (codec/Charsets.h: UTF-7, Big5, unknown names) counts as none. With neither, valid
// UTF-8 is read as UTF-8 and anything else as GBK, as a browser on a Chinese desktop would.
QString decodePage(const QByteArray& body, const QByteArray& contentType);

// An address of the web: http or https, with a host. Links to these are kept on a page (https ones
// go to the desktop's browser).
bool isWebAddress(const QUrl& url);
// An address the panel fetches itself: plain http, the game server's only protocol. The panel
// speaks no TLS (the Windows build's Qt has none), so https is another site to it.
bool panelFetches(const QUrl& url);

// The longest link address kept, on a page or on the panel's own pages (written out in full,
// percent-escapes and all); a longer one is no link.
constexpr qsizetype kMaxLinkLength = 2048;

enum class LinkAction { Navigate, ScrollToAnchor, OpenExternally, Ignore };

// A link clicked on the page at pageUrl: to the same site (scheme, host and port) it navigates
// the panel; to any other web site it goes to the desktop's browser; other schemes do nothing.
LinkAction linkAction(const QUrl& pageUrl, const QUrl& resolvedLink);
bool sameSite(const QUrl& a, const QUrl& b);

// Why the panel shows its own page instead of the server's.
enum class PageFailure {
    Unreachable, // refused, host unknown, network down
    TimedOut,    // no complete answer in time
    TooLarge,    // over kMaxPageBytes
    CutOff,      // the connection closed before the answer was whole
    Malformed,   // no HTTP answer the panel understands, or one beyond its bounds
    NoPage,      // an HTTP error status with an empty body
    NotAPage,    // an answer that is neither HTML nor text
    TooManyRedirects,
    TooComplex,  // beyond the cleaner's bounds (nesting, elements, text, ...)
    Unsupported, // an address the panel cannot open (not http or about:blank)
    Other,
};
// A short page in Chinese that names the site and what happened; detail is shown as given (the
// status code, a reason from the network layer), timeoutMs is the time-out that ran out. What it
// quotes of the server (addresses, details) is cut to a length that every page bound allows: the
// panel's own pages are always shown.
QString errorPage(PageFailure failure, const QUrl& url, const QString& detail = {},
                  int timeoutMs = kPageTimeoutMs);

// The end of a navigation that the server redirected to another site: the panel does not follow,
// and offers the address as a link that goes to the desktop's browser when the player clicks it.
// A redirect is the server's doing, not the player's, so nothing opens by itself.
QString offSitePage(const QUrl& from, const QUrl& to);

// "正在加载…", shown while a page takes its time.
QString loadingPage(const QUrl& url);

} // namespace webview
