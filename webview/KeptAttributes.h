// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "webview/StyleSubset.h"

#include <QString>
#include <QUrl>

#include <initializer_list>
#include <optional>

#include <libxml/tree.h>

// The attributes the cleaner keeps of an element, each value checked and written anew; the
// element's other attributes never reach the rebuilt page.
namespace webview::cleaner {

bool isElement(const xmlNode* n, const char* name);
// The attribute's value, empty when it is missing.
QString attribute(const xmlNode* n, const char* name);
bool hasAttribute(const xmlNode* n, const char* name);

// A number within [low, high], digits only (with an optional "%" where allowed).
std::optional<QString> number(const QString& value, int low, int high, bool percentAllowed);
// One of words, in lower case.
std::optional<QString> word(const QString& value, std::initializer_list<const char16_t*> words);
// Adds ` name="value"`; the value is one of ours or checked to need no escaping.
void put(QString& attributes, const char* name, const QString& value);
bool isAnchorName(const QString& name);

// class, style and title, as any kept element may have them; the faces and sizes its style names
// are added to fonts.
QString commonAttributes(const xmlNode* n, style::FontUse* fonts);
// A link's target (resolved against the page's address, web addresses and fragments only) and its
// name; empty when it has neither.
QString anchorAttributes(const xmlNode* n, const QUrl& pageUrl);
// A paragraph's or block's alignment.
QString blockAttributes(const xmlNode* n);
QString tableAttributes(const xmlNode* n);
QString rowAttributes(const xmlNode* n);
QString cellAttributes(const xmlNode* n);
QString imageSizeAttributes(const xmlNode* n);

} // namespace webview::cleaner
