// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "webview/KeptAttributes.h"
#include "webview/PageCleaner.h"
#include "webview/ShownText.h"
#include "webview/StyleSubset.h"

#include <QString>
#include <QUrl>

#include <vector>

#include <libxml/tree.h>

namespace webview::cleaner {

// Rebuilds a parsed page from the elements the rules keep, walking the tree without recursion (the
// parser's depth bound is the only bound on it); the page's title, images and refusal go to page.
class Writer {
public:
    Writer(const QUrl& pageUrl, const PageBounds& bounds, CleanPage& page)
        : pageUrl_(pageUrl), bounds_(bounds), page_(page), shown_(bounds) {}

    // False when the page goes beyond a bound.
    bool write(const xmlNode* root);
    QString body() const { return body_; }
    QString bodyAttributes() const { return bodyAttributes_; }
    const QString& styleText() const { return style_; }
    style::FontUse& fonts() { return fonts_; }

private:
    enum class Context { Flow, Head, Table, RowGroup, Row };
    struct Frame {
        const xmlNode* next; // the next child to visit
        Context context;
        const char* closeTag; // written when the frame ends; null for none
        bool block;           // its end starts a new block
    };

    bool refuse(const char* bound) {
        page_.refused = true;
        page_.refusedBy = bound;
        return false;
    }
    bool visit(const xmlNode* n, Context context);
    bool text(const xmlNode* n, Context context);
    bool open(const xmlNode* n, Context childContext, const char* tag, QString attributes, bool block);
    bool addShown(qsizetype characters) { return shown_.add(characters) || refuse(shown_.exceeded()); }
    QString commonAttributes(const xmlNode* n) { return cleaner::commonAttributes(n, &fonts_); }
    bool table(const xmlNode* n);
    bool image(const xmlNode* n);
    bool anchor(const xmlNode* n);
    void titleAndStyle(const xmlNode* n, bool isTitle);
    void readBody(const xmlNode* n);

    const QUrl pageUrl_;
    const PageBounds& bounds_;
    CleanPage& page_;
    std::vector<Frame> stack_;
    QString body_;
    QString bodyAttributes_;
    bool bodySeen_ = false;
    bool titleSeen_ = false;
    QString style_;
    ShownText shown_;
    int tableDepth_ = 0;
    int tableCells_ = 0;
    int images_ = 0;
    style::FontUse fonts_; // named in attributes (commonAttributes) and the style sheet
};

} // namespace webview::cleaner
