#include "online/UploadUrl.h"

#include "game/Nickname.h"
#include "game/ProfileCodec.h"
#include "online/CheckValues.h"

#include <QByteArray>

namespace online {

UploadRefusal checkUpload(const TProfile& p) {
    if (p.NameLen < game::kNicknameMinBytes) return UploadRefusal::NameTooShort;
    if (checkValue1(p.Level, p.MinTime) != p.Abc1) return UploadRefusal::FirstCheck;
    if (checkValue2(p.MinTime) != p.Abc2) return UploadRefusal::SecondCheck;
    return UploadRefusal::None;
}

QString uploadUrl(const QString& host, const TProfile& p, int abc3) {
    // toPercentEncoding leaves exactly the unreserved set alone and writes upper-case hex.
    const QString name = QString::fromLatin1(game::profileNameBytes(p).toPercentEncoding());
    return QStringLiteral("http://") + host + QStringLiteral("/revdata.php?nam=") + name +
           QStringLiteral("&UID=") + QString::number(p.UID) + QStringLiteral("&level=") +
           QString::number(p.Level) + QStringLiteral("&mintime=") + QString::number(p.MinTime) +
           QStringLiteral("&abc1=") + QString::number(p.Abc1) + QStringLiteral("&abc2=") +
           QString::number(p.Abc2) + QStringLiteral("&abc3=") + QString::number(abc3);
}

QString leaderboardUrl(const QString& host) {
    return QStringLiteral("http://") + host + QStringLiteral("/phb.php");
}

QString siteUrl(const QString& host) {
    return QStringLiteral("http://") + host + QStringLiteral("/");
}

} // namespace online
