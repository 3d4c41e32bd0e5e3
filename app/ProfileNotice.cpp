// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProfileNotice.h"

#include "game/ProfileCodec.h"

#include <QDir>

namespace {

using game::ProfileTrouble;

// Paths are shown with the platform's separators, so backslashes on Windows.
QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Names what was found in the file's place; any kind not listed here reads as a special file.
QString kindName(game::disk::Kind kind) {
    switch (kind) {
    case game::disk::Kind::Directory:
        return QStringLiteral("文件夹");
    case game::disk::Kind::Fifo:
        return QStringLiteral("命名管道（FIFO）");
    case game::disk::Kind::CharDevice:
        return QStringLiteral("字符设备");
    case game::disk::Kind::BlockDevice:
        return QStringLiteral("块设备");
    case game::disk::Kind::Socket:
        return QStringLiteral("套接字（socket）");
    default:
        return QStringLiteral("特殊文件");
    }
}

// Appended to the three notices whose run starts as a new player and saves nothing.
const QString kFreshUnsaved = QStringLiteral("本次从新玩家的初始数据开始，本次的进度不会保存。");

} // namespace

std::optional<ProfileNotice> profileStartNotice(const game::ProfileReport& r) {
    const QString file = shown(r.file);
    switch (r.trouble) {
    case ProfileTrouble::None:
        // No trouble and no kept copy is a normal load, which gets no notice; a kept copy means
        // the file was short and was set aside, which is told in a plain notice, not in an error
        // box.
        if (r.keptAs.isEmpty()) return std::nullopt;
        // The two numbers fill %1 and %2, then the two-string arg fills %3 and %4 in one pass, so
        // a path holding a % sign is never taken for a placeholder.
        return ProfileNotice{false,
                             QStringLiteral("玩家数据文件不完整（只有 %1 字节，完整的记录是 %2 字节），"
                                            "读不出其中的成绩：\n%3\n\n"
                                            "这个文件已原样另存为：\n%4\n\n"
                                            "本次以新玩家的初始数据开始。")
                                 .arg(r.incompleteBytes)
                                 .arg(game::kProfileBytes)
                                 .arg(file, shown(r.keptAs))};
    case ProfileTrouble::Unreadable:
        // The record may still be whole (a lock, a permission, a passing disk error): it is never
        // replaced by the fresh one this run plays with.
        return ProfileNotice{true, QStringLiteral("无法读取玩家数据文件：\n%1: %2\n\n"
                                                  "本次从新玩家的初始数据开始；为了不覆盖这个文件，"
                                                  "本次的进度不会保存。")
                                       .arg(file, r.reason)};
    // An error box: the file's place holds no regular file, and kindName says what it is instead.
    case ProfileTrouble::NotAFile:
        return ProfileNotice{true, QStringLiteral("玩家数据文件的位置上是一个%1，不是普通文件：\n%2\n\n"
                                                  "游戏没有打开它，也不会改动它。")
                                           .arg(kindName(r.kind), file) +
                                       kFreshUnsaved};
    // The link's target is shown as well, so the player sees where the missing file was expected.
    case ProfileTrouble::BrokenLink:
        return ProfileNotice{true, QStringLiteral("玩家数据文件是一个链接，它指向的文件不存在：\n%1\n→ %2\n\n"
                                                  "游戏不会在那里新建文件。")
                                           .arg(file, shown(r.linkTarget)) +
                                       kFreshUnsaved};
    case ProfileTrouble::IncompleteNotKept:
        return ProfileNotice{
            true, QStringLiteral("玩家数据文件不完整（只有 %1 字节，完整的记录是 %2 字节）：\n%3\n\n"
                                 "无法把它另存一份（%4），为了不覆盖它，游戏不会改动它。")
                          .arg(r.incompleteBytes)
                          .arg(game::kProfileBytes)
                          .arg(file, r.reason) +
                      kFreshUnsaved};
    // Not an error: the record is read and used, and only saving is off for this run.
    case ProfileTrouble::ReadOnly:
        return ProfileNotice{false,
                             QStringLiteral("玩家数据文件是只读的：\n%1\n\n"
                                            "本次使用其中的记录，但不会写入这个文件，本次的进度不会保存。"
                                            "如需保存，请取消它的只读属性。")
                                 .arg(file)};
    }
    // A trouble value with no case above gives no notice.
    return std::nullopt;
}

// Always an error box; what tells why the file can no longer be written, chosen by the report's
// trouble.
ProfileNotice profileSaveNotice(const game::ProfileReport& r) {
    QString what;
    switch (r.trouble) {
    case ProfileTrouble::ReadOnly:
        what = QStringLiteral("它已被设为只读。");
        break;
    case ProfileTrouble::NotAFile:
        what = QStringLiteral("它的位置上现在是一个%1。").arg(kindName(r.kind));
        break;
    case ProfileTrouble::BrokenLink:
        what = QStringLiteral("它现在是一个链接，指向的文件不存在：%1").arg(shown(r.linkTarget));
        break;
    // Any other trouble, None included, shows the store's reason as a failed check.
    default:
        what = QStringLiteral("无法检查它：%1").arg(r.reason);
        break;
    }
    return ProfileNotice{true, QStringLiteral("玩家数据文件已不能写入：\n%1\n%2\n\n"
                                              "游戏不会改动它；之后的进度只留在本次游戏中，不会保存。")
                                   .arg(shown(r.file), what)};
}

// error is shown as it stands, with no path of its own added.
ProfileNotice profileWriteNotice(const QString& error) {
    // The file is replaced only by a record that reached the disk whole, so the last one saved is
    // still there; every later save writes the whole record again.
    return ProfileNotice{true, QStringLiteral("无法保存玩家数据：\n%1\n\n"
                                              "数据文件里仍是上一次保存的记录。本次的进度留在游戏中，"
                                              "之后每次保存都会再试。")
                                   .arg(error)};
}
