// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "game/ProfileStore.h"

#include <QString>

#include <optional>

// What the player is told about the profile file, in the window's boxes.
struct ProfileNotice {
    bool error = false; // the error box; otherwise a plain notice
    QString text;
};

// After the load at start: none when the file was read (or made) as it should be.
std::optional<ProfileNotice> profileStartNotice(const game::ProfileReport& report);
// After a save that found the file turned into something it must not write.
ProfileNotice profileSaveNotice(const game::ProfileReport& report);
// After a save that could not write (a full disk): error is the store's "<file>: <reason>".
ProfileNotice profileWriteNotice(const QString& error);
