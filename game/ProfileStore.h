// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "game/DiskEntry.h"
#include "game/TProfile.h"

#include <QString>

namespace game {

// Why the store is left alone for the rest of the run: from then on no save writes anything.
enum class ProfileTrouble {
    None,
    Unreadable,        // there, but its bytes could not be read (permission, lock, disk error)
    NotAFile,          // a folder, FIFO, device or socket stands there; it was never opened for reading
    BrokenLink,        // a link to a file that is not there; nothing is made at its target
    IncompleteNotKept, // shorter than a record, and it could not be kept aside before a fresh one
    ReadOnly,          // its player made it read-only; its record is used, never written
};

// What the last load (or a save that met something odd) found, for the box that tells the player.
struct ProfileReport {
    ProfileTrouble trouble = ProfileTrouble::None;
    QString file;                          // absolute path of the file it is about
    disk::Kind kind = disk::Kind::Missing; // NotAFile: what stands there
    QString linkTarget;                    // BrokenLink
    QString reason;                        // Unreadable, IncompleteNotKept: the system's words
    int incompleteBytes = 0;               // IncompleteNotKept, or keptAs set: its length
    QString keptAs;                        // an incomplete file was kept aside under this path
};

// Where the player's record lasts between runs (the file "data"; a test keeps it in memory). Only
// game::Player talks to it.
class ProfileStore {
public:
    virtual ~ProfileStore() = default;

    // The stored record, or firstStart when there is none that can be played; writes no record.
    virtual TProfile load(const TProfile& firstStart) = 0;
    // What the load found, or a save that met something odd. Any trouble means that the store is
    // left alone: every later save writes nothing and answers false.
    virtual const ProfileReport& report() const = 0;
    // Writes the whole record; false when it was not written, errorString() says why.
    virtual bool save(const TProfile& profile) = 0;
    virtual QString errorString() const = 0;
};

} // namespace game
