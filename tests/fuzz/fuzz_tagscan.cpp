// SPDX-License-Identifier: GPL-3.0-or-later
// The scan that keeps pages with too many attributes in one tag from libxml2's parser:
// - it is an upper bound: no element of libxml2's own parse of the text (as the cleaner runs it)
//   has more attributes than the scan's count;
// - the early stop keeps its word: with any stopAbove, the answer is the full count when that is
//   at most stopAbove, and above stopAbove otherwise.
#include "FuzzCheck.h"

#include "webview/TagScan.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <limits>

namespace {

int mostAttributes(const xmlNode* node) {
    int most = 0;
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            int n = 0;
            for (const xmlAttr* a = node->properties; a; a = a->next)
                ++n;
            most = std::max(most, n);
        }
        most = std::max(most, mostAttributes(node->children));
    }
    return most;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView text = fuzz::bytes(data, size);
    const int full = webview::mostAttributesInOneTag(text, std::numeric_limits<int>::max() - 1);
    FUZZ_CHECK(full >= 0);
    for (int stopAbove : {0, 1, 2, 7, 32}) {
        const int early = webview::mostAttributesInOneTag(text, stopAbove);
        FUZZ_CHECK(full <= stopAbove ? early == full : early > stopAbove);
    }

    // The parser stops at a NUL, as the cleaner's input never holds one.
    const qsizetype nul = text.indexOf('\0');
    const QByteArrayView parsed = nul < 0 ? text : text.first(nul);
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                        HTML_PARSE_IGNORE_ENC;
    if (htmlDocPtr doc = htmlReadMemory(parsed.data(), int(parsed.size()), nullptr, "UTF-8", options)) {
        FUZZ_CHECK(mostAttributes(doc->children) <= full);
        xmlFreeDoc(doc);
    }
    return 0;
}
