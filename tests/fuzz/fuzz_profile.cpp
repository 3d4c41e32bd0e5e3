// SPDX-License-Identifier: GPL-3.0-or-later
// The profile file "data" as the game reads it at start, whatever another program or a damaged
// disk left there:
// - fewer than 56 bytes give the first start's record; otherwise the first 56 bytes are the record;
// - the record's bytes come back from encodeProfile exactly as read (the name's unused tail and the
//   padding too), so a save of an unchanged profile rewrites the file as it was, but for a level
//   pulled into 1..5; encode and decode are a fixed point;
// - the name shown is well-formed UTF-16, at most one character per byte of the (capped) name,
//   and storing the name it came from again changes nothing;
// - the side panel's texts and the upload's verdict hold for every record.
#include "FuzzCheck.h"

#include "game/Levels.h"
#include "game/Nickname.h"
#include "game/ProfileCodec.h"
#include "online/CheckValues.h"
#include "online/UploadUrl.h"

#include "codec/Gbk.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray content = fuzz::bytes(data, size).toByteArray();
    const TProfile firstStart = online::firstStartProfile();
    const TProfile p = game::profileFromFileContent(content, firstStart);
    if (size < size_t(game::kProfileBytes)) {
        FUZZ_CHECK(p == firstStart);
        return 0;
    }

    game::ProfileBytes head;
    std::memcpy(head.data(), data, head.size());
    const TProfile asRead = game::decodeProfile(head);
    FUZZ_CHECK(game::encodeProfile(asRead) == head);
    FUZZ_CHECK(p.Level >= game::kMinLevel && p.Level <= game::kMaxLevel);
    TProfile levelled = asRead;
    levelled.Level = p.Level;
    FUZZ_CHECK(levelled == p);
    FUZZ_CHECK(game::decodeProfile(game::encodeProfile(p)) == p);

    const QByteArray name = game::profileNameBytes(p);
    FUZZ_CHECK(name.size() == std::min<int>(p.NameLen, game::kNameRoom));
    FUZZ_CHECK(name == content.mid(29, name.size()));
    const QString shown = game::profileNameText(p);
    FUZZ_CHECK(fuzz::isWellFormed(shown));
    FUZZ_CHECK(shown.size() <= name.size());
    if (const std::optional<QString> whole = codec::fromGbk(name)) FUZZ_CHECK(shown == *whole);
    TProfile renamed = p;
    game::setProfileName(renamed, name);
    FUZZ_CHECK(game::profileNameBytes(renamed) == name);
    if (p.NameLen <= game::kNameRoom) FUZZ_CHECK(renamed == p);

    FUZZ_CHECK((game::rankBoxText(p) == QLatin1String("***")) == (p.NetOrder == -1));
    FUZZ_CHECK((game::bestTimeBoxText(p) == QLatin1String("***")) == !game::isClockTime(p.MinTime));

    // The upload refuses a record by the first test it fails, and says why for those it explains.
    const online::UploadRefusal refusal = online::checkUpload(p);
    const QString message = online::uploadRefusalMessage(refusal, p);
    switch (refusal) {
    case online::UploadRefusal::None:
        FUZZ_CHECK(game::checkNicknameBytes(name) == game::NicknameVerdict::Accepted);
        FUZZ_CHECK(online::checkValue1(p.Level, p.MinTime) == p.Abc1 && online::checkValue2(p.MinTime) == p.Abc2);
        FUZZ_CHECK(message.isEmpty());
        break;
    case online::UploadRefusal::FirstCheck:
    case online::UploadRefusal::SecondCheck:
        FUZZ_CHECK(message.isEmpty());
        break;
    case online::UploadRefusal::NameTooShort:
        FUZZ_CHECK(message == game::nicknameTooShortMessage());
        break;
    case online::UploadRefusal::Nickname:
    case online::UploadRefusal::PlayerId:
    case online::UploadRefusal::BestTime:
        FUZZ_CHECK(!message.isEmpty() && fuzz::isWellFormed(message));
        break;
    }
    return 0;
}
