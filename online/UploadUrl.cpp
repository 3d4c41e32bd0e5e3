// SPDX-License-Identifier: GPL-3.0-or-later
#include "online/UploadUrl.h"

#include "game/Nickname.h"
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

// The tests run in the order of UploadRefusal and the first that fails is returned, so a profile
// with both a short length byte and a wrong Abc1 reports only NameTooShort.
UploadRefusal checkUpload(const TProfile& p) {
    if (p.NameLen < protocol::kNicknameBytes.min) return UploadRefusal::NameTooShort;
    if (checkValue1(p.Level, p.MinTime) != p.Abc1) return UploadRefusal::FirstCheck;
    if (checkValue2(p.MinTime) != p.Abc2) return UploadRefusal::SecondCheck;
    // Capped at the field's 24 bytes, the name is still too long whenever its length byte is.
    if (game::checkNicknameBytes(game::profileNameBytes(p)) != game::NicknameVerdict::Accepted)
        return UploadRefusal::Nickname;
    if (!protocol::kUids.contains(p.UID)) return UploadRefusal::PlayerId;
    // kNoBestTime passes without a range test; any other MinTime must fall within kBestTimes.
    if (p.MinTime != protocol::kNoBestTime && !protocol::kBestTimes.contains(p.MinTime))
        return UploadRefusal::BestTime;
    return UploadRefusal::None;
}

QString uploadRefusalMessage(UploadRefusal refusal, const TProfile& p) {
    switch (refusal) {
    case UploadRefusal::NameTooShort:
        return game::nicknameTooShortMessage();
    case UploadRefusal::Nickname:
        // The verdict is worked out again from the stored bytes, so the box names the same rule
        // that checkUpload found broken.
        return game::nicknameMessage(game::checkNicknameBytes(game::profileNameBytes(p)));
    case UploadRefusal::PlayerId:
        return QStringLiteral("玩家编号%1无效（应在%2到%3之间），服务器不会接受，成绩没有上传。")
            .arg(p.UID)
            .arg(protocol::kUids.min)
            .arg(protocol::kUids.max);
    case UploadRefusal::BestTime:
        return QStringLiteral("保存的最佳成绩无效，成绩没有上传。解出一道题后，新的成绩会取代它。");
    case UploadRefusal::None:
    case UploadRefusal::FirstCheck:
    case UploadRefusal::SecondCheck:
        // The two check failures have no box here and fall through to the empty string.
        break;
    }
    return {};
}

// Each value is stored at its UploadKey index, so it lands beside its key in kUploadKeys; nothing
// here checks the profile.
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
