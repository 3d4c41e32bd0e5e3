#include "server/Pages.h"

#include "game/Levels.h"

namespace server::pages {
namespace {

// Made for the game's side panel first (a 209-pixel rich-text view that knows a subset of HTML 4
// and CSS: no shorthands, no pseudo-classes, table layout by attributes), any browser second.
// The face is the help page's, so the panel reads as one. Headings are paragraphs of class t: the
// panel sizes <h1> its own way, whatever the style says.
const char kStyle[] = "body{font-size:9pt;font-family:宋体,SimSun,'Noto Sans Mono CJK SC',monospace;"
                      "color:#222;background-color:#fff}"
                      ".t{font-size:10pt;font-weight:bold;margin-top:0;margin-bottom:4px}"
                      "p{margin-top:3px;margin-bottom:3px}"
                      "a{color:#1a4fa0}"
                      "th{font-weight:normal}"
                      ".bad{color:#b00020}";
const char kStripe[] = "#f3f3f3";
const char kHeaderRow[] = "#e8eef7";

QString levelTitle(int level) {
    return QString::fromUtf8(game::levelTitle(level));
}

QString timeText(int minTime) {
    return minTime < 0 ? QStringLiteral("—") : QString::number(minTime);
}

QByteArray document(const QString& title, const QString& body) {
    return (QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>") +
            htmlEscape(title) + QStringLiteral("</title><style>") + QString::fromUtf8(kStyle) +
            QStringLiteral("</style></head><body>\n") + body + QStringLiteral("\n</body></html>\n"))
        .toUtf8();
}

QString boardLink(int pageNumber, int level) {
    QString url = QStringLiteral("/phb.php");
    QStringList query;
    if (level) query << QStringLiteral("level=%1").arg(level);
    if (pageNumber > 1) query << QStringLiteral("page=%1").arg(pageNumber);
    if (!query.isEmpty()) url += u'?' + query.join(QStringLiteral("&amp;"));
    return url;
}

} // namespace

QString htmlEscape(QStringView text) {
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray home() {
    return document(QStringLiteral("Sorvika 数独"),
                    QStringLiteral("<p class=\"t\">Sorvika 数独练习</p>"
                                   "<p>Sorvika 是一款中文界面的数独练习游戏：从五个等级的题库中随机出题，"
                                   "用鼠标填数，可以显示候选数，也可以请求提示。</p>"
                                   "<p>连续解出三题即可升一级；每次刷新最好成绩后，"
                                   "可以在游戏里点击“更新排名信息”上传成绩。</p>"
                                   "<p><a href=\"/phb.php\">查看排行榜</a></p>"));
}

QByteArray board(const BoardPage& page, int pageNumber, int level) {
    // The level links are separated by blanks: the panel gives inline elements no margins.
    QString body = QStringLiteral("<p class=\"t\">排行榜</p>\n<p>");
    body += level ? QStringLiteral("<a href=\"/phb.php\">全部</a>") : QStringLiteral("<b>全部</b>");
    for (int l = game::kMinLevel; l <= game::kMaxLevel; ++l) {
        body += l == level ? QStringLiteral(" <b>%1级</b>").arg(l)
                           : QStringLiteral(" <a href=\"%1\">%2级</a>").arg(boardLink(1, l)).arg(l);
    }
    body += QStringLiteral("</p>\n<p>共 %1 名玩家").arg(page.players);
    if (level) body += QStringLiteral("（") + htmlEscape(levelTitle(level)) + QStringLiteral("）");
    body += QStringLiteral("</p>\n");
    if (page.rows.isEmpty()) {
        body += QStringLiteral("<p>这一页没有记录。</p>");
    } else {
        // A 16-byte nickname needs 96 pixels; beside it the level goes as its digit (its title on
        // hover), so that all four columns fit the panel without wrapping a name.
        body +=
            QStringLiteral(
                "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">\n"
                "<tr bgcolor=\"%1\"><th align=\"right\" width=\"17%\">名次</th><th align=\"left\">昵称</th>"
                "<th align=\"center\" width=\"9%\">级</th>"
                "<th align=\"right\" width=\"17%\">秒</th></tr>\n")
                .arg(QLatin1String(kHeaderRow));
        bool stripe = false;
        for (const BoardRow& row : page.rows) {
            body += stripe ? QStringLiteral("<tr bgcolor=\"%1\">").arg(QLatin1String(kStripe))
                           : QStringLiteral("<tr>");
            body += QStringLiteral(
                        "<td align=\"right\">%1</td><td>%2</td><td align=\"center\" title=\"%3\">%4</td>"
                        "<td align=\"right\">%5</td></tr>\n")
                        .arg(row.rank)
                        .arg(htmlEscape(row.nickname), htmlEscape(levelTitle(row.level)))
                        .arg(row.level)
                        .arg(timeText(row.minTime));
            stripe = !stripe;
        }
        body += QStringLiteral("</table>\n");
    }
    body += QStringLiteral("<p>");
    if (pageNumber > 1)
        body += QStringLiteral("<a href=\"%1\">上一页</a> ").arg(boardLink(pageNumber - 1, level));
    body += QStringLiteral("<b>第%1页</b>").arg(pageNumber);
    if (page.hasNext)
        body += QStringLiteral(" <a href=\"%1\">下一页</a>").arg(boardLink(pageNumber + 1, level));
    body += QStringLiteral("</p>");
    return document(QStringLiteral("排行榜"), body);
}

QByteArray uploadResult(const Upload& up, const UploadOutcome& outcome) {
    QString body = QStringLiteral("<p class=\"t\">成绩上传</p>\n<p>");
    body += htmlEscape(up.nickname) + QStringLiteral("，");
    body += outcome.improved ? QStringLiteral("你的成绩已记入排行榜。")
                             : QStringLiteral("这次的成绩没有超过排行榜上你的最好成绩，记录保持不变。");
    const QString time =
        outcome.minTime < 0 ? QStringLiteral("尚无用时") : QStringLiteral("用时 %1 秒").arg(outcome.minTime);
    body += QStringLiteral("</p>\n<p>最好成绩：%1，%2</p>\n<p>当前排名：第 <b>%3</b> 名</p>\n")
                .arg(htmlEscape(levelTitle(outcome.level)), time)
                .arg(outcome.rank);
    body += QStringLiteral("<p><a href=\"/phb.php\">查看排行榜</a></p>");
    return document(QStringLiteral("成绩上传"), body);
}

QByteArray badRequest(const FieldError& error) {
    // A field name may be anything the client sent: show it escaped and cut short.
    QString field = QString::fromUtf8(error.field.left(40));
    return document(
        QStringLiteral("上传数据有误"),
        QStringLiteral("<p class=\"t\">上传数据有误</p>\n<p class=\"bad\">参数 <code>") + htmlEscape(field) +
            QStringLiteral("</code>：") + htmlEscape(error.reason) +
            QStringLiteral("</p>\n<p>成绩没有保存。</p>\n<p><a href=\"/phb.php\">查看排行榜</a></p>"));
}

QByteArray status(int code, const char* title, const char* text) {
    return document(QString::fromUtf8(title),
                    QStringLiteral("<p class=\"t\">%1 %2</p>\n<p>%3</p>\n<p><a href=\"/\">首页</a></p>")
                        .arg(code)
                        .arg(htmlEscape(QString::fromUtf8(title)), htmlEscape(QString::fromUtf8(text))));
}

} // namespace server::pages
