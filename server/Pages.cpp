#include "server/Pages.h"

#include "game/Levels.h"

namespace server::pages {
namespace {

// Sized for the game's side panel (209 x 369 px web view) first, any browser second.
const char kStyle[] = "body{margin:3px;font:9pt sans-serif;color:#222;background:#fff}"
                      "h1{font-size:10pt;margin:0 0 3px}"
                      "p{margin:3px 0}"
                      "a{color:#1a4fa0}"
                      "nav{margin:2px 0}nav a,nav b{margin-right:5px}"
                      "table{width:100%;border-collapse:collapse;table-layout:fixed}"
                      "th,td{padding:1px;text-align:left;vertical-align:top;word-break:break-all}"
                      "th{background:#e8eef7;font-weight:normal}"
                      "tr:nth-child(even) td{background:#f6f6f6}"
                      "td.n,th.n{text-align:right}"
                      ".bad{color:#b00020}";

QString levelTitle(int level) {
    return QString::fromUtf8(game::levelTitle(level));
}

QString timeText(int minTime) {
    return minTime < 0 ? QStringLiteral("—") : QString::number(minTime);
}

QByteArray document(const QString& title, const QString& body) {
    return (QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>") +
            htmlEscape(title) + QStringLiteral("</title><style>") + QLatin1String(kStyle) +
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
                    QStringLiteral("<h1>Sorvika 数独练习</h1>"
                                   "<p>Sorvika 是一款中文界面的数独练习游戏：从五个等级的题库中随机出题，"
                                   "用鼠标填数，可以显示候选数，也可以请求提示。</p>"
                                   "<p>连续解出三题即可升一级；每次刷新最好成绩后，"
                                   "可以在游戏里点击“更新排名信息”上传成绩。</p>"
                                   "<p><a href=\"/phb.php\">查看排行榜</a></p>"));
}

QByteArray board(const BoardPage& page, int pageNumber, int level) {
    QString body = QStringLiteral("<h1>排行榜</h1>\n<nav>");
    body += level ? QStringLiteral("<a href=\"/phb.php\">全部</a>") : QStringLiteral("<b>全部</b>");
    for (int l = game::kMinLevel; l <= game::kMaxLevel; ++l) {
        body += l == level ? QStringLiteral("<b>%1级</b>").arg(l)
                           : QStringLiteral("<a href=\"%1\">%2级</a>").arg(boardLink(1, l)).arg(l);
    }
    body += QStringLiteral("</nav>\n<p>共 %1 名玩家").arg(page.players);
    if (level) body += QStringLiteral("（") + htmlEscape(levelTitle(level)) + QStringLiteral("）");
    body += QStringLiteral("</p>\n");
    if (page.rows.isEmpty()) {
        body += QStringLiteral("<p>这一页没有记录。</p>");
    } else {
        body += QStringLiteral(
            "<table><colgroup><col style=\"width:2.2em\"><col><col style=\"width:5.3em\">"
            "<col style=\"width:2.7em\"></colgroup>\n"
            "<tr><th class=\"n\">名次</th><th>昵称</th><th>称号</th><th class=\"n\">秒</th></tr>\n");
        for (const BoardRow& row : page.rows) {
            body +=
                QStringLiteral(
                    "<tr><td class=\"n\">%1</td><td>%2</td><td>%3</td><td class=\"n\">%4</td></tr>\n")
                    .arg(row.rank)
                    .arg(htmlEscape(row.nickname), htmlEscape(levelTitle(row.level)), timeText(row.minTime));
        }
        body += QStringLiteral("</table>\n");
    }
    body += QStringLiteral("<nav>");
    if (pageNumber > 1)
        body += QStringLiteral("<a href=\"%1\">上一页</a>").arg(boardLink(pageNumber - 1, level));
    body += QStringLiteral("<b>第%1页</b>").arg(pageNumber);
    if (page.hasNext)
        body += QStringLiteral("<a href=\"%1\">下一页</a>").arg(boardLink(pageNumber + 1, level));
    body += QStringLiteral("</nav>");
    return document(QStringLiteral("排行榜"), body);
}

QByteArray uploadResult(const Upload& up, const UploadOutcome& outcome) {
    QString body = QStringLiteral("<h1>成绩上传</h1>\n<p>");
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
        QStringLiteral("<h1>上传数据有误</h1>\n<p class=\"bad\">参数 <code>") + htmlEscape(field) +
            QStringLiteral("</code>：") + htmlEscape(error.reason) +
            QStringLiteral("</p>\n<p>成绩没有保存。</p>\n<p><a href=\"/phb.php\">查看排行榜</a></p>"));
}

QByteArray status(int code, const char* title, const char* text) {
    return document(QString::fromUtf8(title),
                    QStringLiteral("<h1>%1 %2</h1>\n<p>%3</p>\n<p><a href=\"/\">首页</a></p>")
                        .arg(code)
                        .arg(htmlEscape(QString::fromUtf8(title)), htmlEscape(QString::fromUtf8(text))));
}

} // namespace server::pages
