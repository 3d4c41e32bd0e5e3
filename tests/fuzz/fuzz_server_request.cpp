// SPDX-License-Identifier: GPL-3.0-or-later
// The game server's reading of a request's query, and the game and the server agreeing on it.
// The input is a raw query as it would come on a request line:
// - parseQuery: its pairs, percent-encoded again and joined, read back as the same pairs; a pair
//   needs a byte of the query, so there are never more pairs than pieces between '&'s;
// - parseDecimal: accepts exactly an optional '-' and digits whose value fits 32 bits;
// - an upload the server accepts holds every field in range with matching check values, and the
//   game, given the record it came from, sends a query the server reads as the very same upload;
// - a leaderboard request the server accepts names a page and a level in range.
// When the input holds a record (56 bytes or more), it is also read as a profile and sent the way
// the game sends it: the server takes it, field for field, exactly when the game lets it go (but
// for times the server finds too fast to be true).
#include "FuzzCheck.h"

#include "game/ProfileCodec.h"
#include "online/CheckValues.h"
#include "online/Protocol.h"
#include "online/UploadUrl.h"
#include "server/BoardRequest.h"
#include "server/UploadRequest.h"

#include "codec/Gbk.h"

#include <QUrl>

#include <charconv>
#include <cstring>

namespace {

namespace protocol = online::protocol;
using server::FieldError;
using server::QueryItem;
using server::Upload;

const QString kHost = QStringLiteral("127.0.0.1:8080");

// The query the server gets of a URL the game navigates to: as it stands on the request line.
QByteArray sentQuery(const QString& url, QString* path = nullptr) {
    const QUrl u(url);
    if (path) *path = u.path(QUrl::FullyEncoded);
    return u.query(QUrl::FullyEncoded).toLatin1();
}

TProfile recordOf(const Upload& up) {
    TProfile p = online::firstStartProfile();
    p.UID = up.uid;
    p.Level = up.level;
    p.MinTime = up.minTime;
    p.Abc1 = up.abc1;
    p.Abc2 = up.abc2;
    const std::optional<QByteArray> name = codec::toGbk(up.nickname);
    FUZZ_CHECK(name.has_value());
    game::setProfileName(p, *name);
    return p;
}

bool sameUpload(const Upload& a, const Upload& b) {
    return a.uid == b.uid && a.level == b.level && a.minTime == b.minTime && a.abc1 == b.abc1 &&
           a.abc2 == b.abc2 && a.abc3 == b.abc3 && a.nickname == b.nickname;
}

void query(const QByteArray& raw) {
    const auto parsed = server::parseQuery(raw);
    if (const auto* items = std::get_if<QList<QueryItem>>(&parsed)) {
        FUZZ_CHECK(items->size() <= raw.count('&') + 1);
        QByteArray again;
        for (const QueryItem& item : *items) {
            if (!again.isEmpty()) again += '&';
            again += item.key.toPercentEncoding() + '=' + item.value.toPercentEncoding();
        }
        const auto reread = server::parseQuery(again);
        const auto* back = std::get_if<QList<QueryItem>>(&reread);
        FUZZ_CHECK(back && back->size() == items->size());
        for (qsizetype i = 0; i < items->size(); ++i)
            FUZZ_CHECK(back->at(i).key == items->at(i).key && back->at(i).value == items->at(i).value);
    } else {
        FUZZ_CHECK(raw.contains('%'));
    }
    FUZZ_CHECK(server::percentDecode(raw.toPercentEncoding()) == raw);
}

void decimal(const QByteArray& raw) {
    const std::optional<int> n = server::parseDecimal(raw);
    const QByteArrayView digits = raw.startsWith('-') ? QByteArrayView(raw).sliced(1) : QByteArrayView(raw);
    const bool shaped = !digits.isEmpty() &&
                        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    int32_t value = 0;
    const auto [end, error] = std::from_chars(raw.constData(), raw.constData() + raw.size(), value);
    const bool fits = shaped && error == std::errc() && end == raw.constData() + raw.size();
    FUZZ_CHECK(n.has_value() == fits);
    if (n) FUZZ_CHECK(*n == value);
}

void upload(const QByteArray& raw) {
    const server::UploadRules rules;
    const auto parsed = server::parseUpload(raw, rules);
    const auto* up = std::get_if<Upload>(&parsed);
    if (!up) {
        FUZZ_CHECK(!std::get<FieldError>(parsed).reason.isEmpty());
        return;
    }
    FUZZ_CHECK(protocol::kUids.contains(up->uid) && protocol::kLevels.contains(up->level) &&
               protocol::kAbc3.contains(up->abc3));
    FUZZ_CHECK(up->minTime == protocol::kNoBestTime ||
               (up->minTime >= rules.minPlausibleTime && protocol::kBestTimes.contains(up->minTime)));
    FUZZ_CHECK(online::checkValue1(up->level, up->minTime) == up->abc1);
    FUZZ_CHECK(online::checkValue2(up->minTime) == up->abc2);

    const TProfile record = recordOf(*up);
    FUZZ_CHECK(online::checkUpload(record) == online::UploadRefusal::None);
    const auto again = server::parseUpload(sentQuery(online::uploadUrl(kHost, record, up->abc3)), rules);
    const auto* back = std::get_if<Upload>(&again);
    FUZZ_CHECK(back && sameUpload(*back, *up));
}

void board(const QByteArray& raw) {
    const auto parsed = server::parseBoardRequest(raw);
    if (const auto* request = std::get_if<server::BoardRequest>(&parsed)) {
        FUZZ_CHECK(protocol::kPages.contains(request->page));
        FUZZ_CHECK(request->level == 0 || protocol::kLevels.contains(request->level));
    }
}

// The game's side: a record as a profile file holds it, and abc3 from the bytes after it.
void sentByGame(const uint8_t* data, size_t size) {
    game::ProfileBytes head;
    std::memcpy(head.data(), data, head.size());
    const TProfile record = game::decodeProfile(head);
    int abc3 = 0;
    for (size_t i = head.size(); i < size && i < head.size() + 2; ++i)
        abc3 = abc3 * 256 + data[i];
    abc3 %= protocol::kAbc3.max + 1;

    QString path;
    const QByteArray sent = sentQuery(online::uploadUrl(kHost, record, abc3), &path);
    FUZZ_CHECK(path == QLatin1String(protocol::kUploadPath));
    const server::UploadRules rules;
    const auto parsed = server::parseUpload(sent, rules);
    const auto* up = std::get_if<Upload>(&parsed);
    const bool tooFast = record.MinTime != protocol::kNoBestTime && record.MinTime < rules.minPlausibleTime;
    if (online::checkUpload(record) != online::UploadRefusal::None) {
        FUZZ_CHECK(!up);
        return;
    }
    FUZZ_CHECK(up || tooFast);
    if (!up) return;
    FUZZ_CHECK(up->uid == record.UID && up->level == record.Level && up->minTime == record.MinTime &&
               up->abc1 == record.Abc1 && up->abc2 == record.Abc2 && up->abc3 == abc3);
    FUZZ_CHECK(codec::toGbk(up->nickname) == game::profileNameBytes(record));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray raw = fuzz::bytes(data, size).toByteArray();
    query(raw);
    decimal(raw);
    upload(raw);
    board(raw);
    if (size >= size_t(game::kProfileBytes)) sentByGame(data, size);
    return 0;
}
