// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace codec {

// GBK (code page 936) is how names are stored in the profile and sent to the game server. Every
// conversion goes through here, so that Linux (ICU) and Windows (the system's own code page) give the
// same bytes: both directions insist on an exact round trip, which rules out best-fit stand-ins for
// characters GBK lacks and guessed characters for bytes it does not define.

// The GBK bytes of text; nothing when some character has no GBK form (an emoji, a lone surrogate).
std::optional<QByteArray> toGbk(QStringView text);

// The text of bytes made of whole GBK characters only; nothing otherwise (a byte that starts no
// character, a lead byte without its trail).
std::optional<QString> fromGbk(QByteArrayView bytes);

// For showing bytes that may be damaged (a page, a profile's name): each whole GBK character as
// itself, every other byte as U+FFFD, the same on every system; read from a table made at build
// time from glibc's iconv (codec/ChineseTables.h), linear in the length whatever the damage.
QString fromGbkForDisplay(QByteArrayView bytes);

} // namespace codec
