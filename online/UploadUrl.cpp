#include "online/UploadUrl.h"

#include "game/ProfileCodec.h"
#include "online/CheckValues.h"
#include "online/Protocol.h"

#include <QByteArray>

#include <array>

namespace online {
namespace {

// Both requests go to the one game server over plain HTTP.
QString serverUrl(const QString& host, const char* path) {
    return QStringLiteral("http://") + host + QLatin1String(path);
}

} // namespace

UploadRefusal checkUpload(const TProfile& p) {
    if (p.NameLen < protocol::kNicknameBytes.min) return UploadRefusal::NameTooShort;
    if (checkValue1(p.Level, p.MinTime) != p.Abc1) return UploadRefusal::FirstCheck;
    if (checkValue2(p.MinTime) != p.Abc2) return UploadRefusal::SecondCheck;
    return UploadRefusal::None;
}

QString uploadUrl(const QString& host, const TProfile& p, int abc3) {
    using namespace protocol;
    std::array<QString, UploadKeyCount> values;
    // toPercentEncoding leaves exactly the unreserved set alone and writes upper-case hex.
    values[Nam] = QString::fromLatin1(game::profileNameBytes(p).toPercentEncoding());
    values[Uid] = QString::number(p.UID);
    values[Level] = QString::number(p.Level);
    values[MinTime] = QString::number(p.MinTime);
    values[Abc1] = QString::number(p.Abc1);
    values[Abc2] = QString::number(p.Abc2);
    values[Abc3] = QString::number(abc3);
    QString url = serverUrl(host, kUploadPath);
    for (int key = 0; key < UploadKeyCount; ++key)
        url += (key == 0 ? u'?' : u'&') + QLatin1String(kUploadKeys[key]) + u'=' + values[key];
    return url;
}

QString leaderboardUrl(const QString& host) {
    return serverUrl(host, protocol::kBoardPath);
}

QString siteUrl(const QString& host) {
    return serverUrl(host, protocol::kHomePath);
}

} // namespace online
