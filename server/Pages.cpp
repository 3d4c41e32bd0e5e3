// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/Pages.h"

#include "game/Levels.h"
#include "online/Protocol.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace server::pages {
namespace {

// Made for the game's side panel first: a 209-pixel view that shows only plain markup (paragraphs,
// bold, links, font colours, tables laid out by their attributes), so the pages look right there
// without their style sheet. The sheet's first rules give the panel the help page's face; the last
// block widens the page into a readable column in a desktop browser. The panel's rich-text engine
// stops reading a sheet at a media query, so nothing after it reaches the panel: it must stay last.
constexpr char kHead[] = "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>";
constexpr char kStyle[] =
    "</title><style>"
    "body{font-size:9pt;font-family:宋体,SimSun,'Noto Sans Mono CJK SC',monospace;"
    "color:#222;background-color:#fff}"
    ".t{font-size:10pt;margin-top:0;margin-bottom:4px}"
    "p{margin-top:3px;margin-bottom:3px}"
    "a{color:#1a4fa0}"
    "th{font-weight:normal}"
    "@media (min-width:480px){"
    "body{font-family:'Noto Sans CJK SC','Microsoft YaHei','PingFang SC',sans-serif;font-size:15px;"
    "line-height:1.6;max-width:34em;margin:2.5em auto;padding:0 1.5em}"
    ".t{font-size:1.5em;margin-bottom:.6em}"
    "p{margin-top:.6em;margin-bottom:.6em}"
    "table{margin:.8em 0;border-collapse:collapse}"
    "th,td{padding:.3em .6em}"
    "th{font-weight:bold;border-bottom:1px solid #c5d3ea}"
    "}</style></head><body>\n";
constexpr char kFoot[] = "\n</body></html>\n";
constexpr char kStripe[] = "#f3f3f3";
constexpr char kHeaderRow[] = "#e8eef7";
constexpr char kBad[] = "#b00020";

// Pages are written as UTF-8 bytes straight into one buffer: a leaderboard page is built for every
// request that misses the page cache, and formatting it through QString cost more than the SQL.
class Html {
public:
    explicit Html(QByteArrayView title, qsizetype expected = 2048) : out_(expected, Qt::Uninitialized) {
        *this << kHead << title << kStyle;
    }
    template <qsizetype N> Html& operator<<(const char (&literal)[N]) {
        put(literal, N - 1);
        return *this;
    }
    Html& operator<<(QByteArrayView text) {
        put(text.data(), text.size());
        return *this;
    }
    Html& operator<<(qint64 n) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        put(digits, end - digits);
        return *this;
    }
    Html& operator<<(int n) { return *this << qint64(n); }
    // Text from outside (a nickname, a field name): UTF-8, every markup character escaped.
    Html& escaped(QByteArrayView text) {
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        const char* from = begin;
        for (const char* c = begin; c != end; ++c) {
            QByteArrayView entity;
            switch (*c) {
            case '&':
                entity = "&amp;";
                break;
            case '<':
                entity = "&lt;";
                break;
            case '>':
                entity = "&gt;";
                break;
            case '"':
                entity = "&quot;";
                break;
            case '\'':
                entity = "&#39;";
                break;
            default:
                continue;
            }
            put(from, c - from);
            put(entity.data(), entity.size());
            from = c + 1;
        }
        put(from, end - from);
        return *this;
    }
    Html& escapedText(const QString& text) { return escaped(QByteArrayView(text.toUtf8())); }
    QByteArray done() {
        *this << kFoot;
        out_.truncate(size_);
        return std::move(out_);
    }

private:
    // QByteArray::append costs a call through its general insert: the buffer is filled by hand.
    void put(const char* bytes, qsizetype n) {
        if (size_ + n > out_.size()) out_.resize(std::max(2 * out_.size(), size_ + n));
        std::memcpy(out_.data() + size_, bytes, size_t(n));
        size_ += n;
    }

    QByteArray out_;
    qsizetype size_ = 0;
};

QByteArrayView levelTitle(int level) {
    return game::levelTitle(level); // our own text: nothing in it to escape
}

// The leaderboard's address, with level and page when they are not the defaults (an attribute's
// text: the '&' between them is written as an entity).
Html& boardLink(Html& html, int pageNumber, int level) {
    using namespace online::protocol;
    html << QByteArrayView(kBoardPath);
    bool first = true;
    const auto parameter = [&](QByteArrayView key, int value) {
        html << (first ? QByteArrayView("?") : QByteArrayView("&amp;")) << key << "=" << value;
        first = false;
    };
    if (level) parameter(kLevelKey, level);
    if (pageNumber > 1) parameter(kPageKey, pageNumber);
    return html;
}

// A link to the whole leaderboard's first page.
Html& boardAnchor(Html& html, QByteArrayView text) {
    html << "<a href=\"";
    return boardLink(html, 1, 0) << "\">" << text << "</a>";
}

Html& heading(Html& html, QByteArrayView title) {
    return html << "<p class=\"t\"><b>" << title << "</b></p>\n";
}

} // namespace

QByteArray home() {
    Html html("Sorvika 数独");
    heading(html, "Sorvika 数独练习")
        << "<p>Sorvika 是一款中文界面的数独练习游戏：从五个等级的题库中随机出题，"
           "用鼠标填数，可以显示候选数，也可以请求提示。</p>"
           "<p>连续解出三题即可升一级；每次刷新最好成绩后，"
           "可以在游戏里点击“更新排名信息”上传成绩。</p><p>";
    boardAnchor(html, "查看排行榜") << "</p>";
    return html.done();
}

QByteArray board(const BoardPage& page, int pageNumber, int level) {
    Html html("排行榜", 2048 + page.rows.size() * 200);
    heading(html, "排行榜") << "<p>";
    // The level links are separated by blanks: the panel gives inline elements no margins.
    if (level)
        boardAnchor(html, "全部");
    else
        html << "<b>全部</b>";
    for (int l = game::kMinLevel; l <= game::kMaxLevel; ++l) {
        if (l == level) {
            html << " <b>" << l << "级</b>";
        } else {
            html << " <a href=\"";
            boardLink(html, 1, l) << "\">" << l << "级</a>";
        }
    }
    html << "</p>\n<p>共 " << page.players << " 名玩家";
    if (level) html << "（" << levelTitle(level) << "）";
    html << "</p>\n";
    if (page.rows.isEmpty()) {
        html << "<p>这一页没有记录。</p>";
    } else {
        // A 16-byte nickname needs 96 pixels; beside it the level goes as its digit (its title on
        // hover), so that all four columns fit the panel without wrapping a name.
        html << "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">\n<tr bgcolor=\"" << kHeaderRow
             << "\"><th align=\"right\" width=\"17%\">名次</th><th align=\"left\">昵称</th>"
                "<th align=\"center\" width=\"9%\">级</th><th align=\"right\" width=\"17%\">秒</th></tr>\n";
        bool stripe = false;
        for (const BoardRow& row : page.rows) {
            html << (stripe ? "<tr bgcolor=\"#f3f3f3\">" : "<tr>") << "<td align=\"right\">" << row.rank
                 << "</td><td>";
            html.escaped(page.nickname(row)) << "</td><td align=\"center\" title=\"" << levelTitle(row.level)
                                             << "\">" << row.level << "</td><td align=\"right\">";
            if (row.minTime < 0)
                html << "—";
            else
                html << row.minTime;
            html << "</td></tr>\n";
            stripe = !stripe;
        }
        html << "</table>\n";
    }
    html << "<p>";
    if (pageNumber > 1) {
        html << "<a href=\"";
        boardLink(html, pageNumber - 1, level) << "\">上一页</a> ";
    }
    html << "<b>第" << pageNumber << "页</b>";
    if (page.hasNext) {
        html << " <a href=\"";
        boardLink(html, pageNumber + 1, level) << "\">下一页</a>";
    }
    html << "</p>";
    return html.done();
}

QByteArray uploadResult(const Upload& up, const UploadOutcome& outcome) {
    Html html("成绩上传");
    heading(html, "成绩上传") << "<p>";
    html.escapedText(up.nickname) << "，"
                                  << (outcome.improved
                                          ? "你的成绩已记入排行榜。"
                                          : "这次的成绩没有超过排行榜上你的最好成绩，记录保持不变。")
                                  << "</p>\n<p>最好成绩：" << levelTitle(outcome.level) << "，";
    if (outcome.minTime < 0)
        html << "尚无用时";
    else
        html << "用时 " << outcome.minTime << " 秒";
    html << "</p>\n<p>当前排名：第 <b>" << outcome.rank << "</b> 名</p>\n<p>";
    boardAnchor(html, "查看排行榜") << "</p>";
    return html.done();
}

namespace {

// A request's parameter that was wrong, and what that means for the client (`consequence`, a
// paragraph of its own, or nothing).
QByteArray fieldError(QByteArrayView title, const FieldError& error, QByteArrayView consequence) {
    Html html(title);
    // A field name may be anything the client sent: shown escaped and cut short.
    heading(html, title) << "<p><font color=\"" << kBad << "\">参数 <b>";
    html.escapedText(QString::fromUtf8(error.field).left(40)) << "</b>：";
    html.escapedText(error.reason) << "</font></p>\n";
    if (!consequence.isEmpty()) html << "<p>" << consequence << "</p>\n";
    html << "<p>";
    boardAnchor(html, "查看排行榜") << "</p>";
    return html.done();
}

} // namespace

QByteArray badRequest(const FieldError& error) {
    return fieldError("上传数据有误", error, "成绩没有保存。");
}

QByteArray badBoardRequest(const FieldError& error) {
    return fieldError("排行榜参数有误", error, {});
}

const QByteArray& securityHeaders() {
    static const QByteArray lines = [] {
        const QByteArrayView style(kStyle);
        const qsizetype from = style.indexOf("<style>") + 7;
        const QByteArrayView sheet = style.sliced(from, style.indexOf("</style>") - from);
        const QByteArray hash = QCryptographicHash::hash(sheet, QCryptographicHash::Sha256).toBase64();
        return "Content-Security-Policy: default-src 'none'; style-src 'sha256-" + hash +
               "'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n"
               "X-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\n";
    }();
    return lines;
}

QByteArray status(int code, const char* title, const char* text) {
    Html html(title);
    html << "<p class=\"t\"><b>" << code << " ";
    html.escaped(QByteArrayView(title)) << "</b></p>\n<p>";
    html.escaped(QByteArrayView(text))
        << "</p>\n<p><a href=\"" << QByteArrayView(online::protocol::kHomePath) << "\">首页</a></p>";
    return html.done();
}

} // namespace server::pages
