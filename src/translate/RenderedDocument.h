#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <vector>

// A document as the reader sees it: its live DOM, read in document order in
// the program's own script world, and the HTML of a still copy made from it.
// The rules for what the copy keeps live here, apart from any browser.
namespace lingwin {

// One item of a DOM read in document order. Elements open and close around
// their children, so a tree of any depth arrives as a flat list.
struct CDomItem {
    enum Kind { Doctype, Open, Close, Text, Comment };
    Kind kind = Text;
    QString name;     // an element's local name as the DOM gives it; a doctype's name
    QString text;     // text or comment data; a doctype's public id
    QString systemId; // a doctype's system id
    QList<QPair<QString, QString>> attributes; // as they are now
    // The node's number in the reading script's own list of nodes (kept in
    // the program's world, never written into the page).
    int node = -1;
    // The live state of form controls and frames, where the element has one.
    std::optional<QString> value; // input and textarea: what the field holds now
    int checked = -1;             // checkbox and radio: 0 or 1
    int selected = -1;            // option: 0 or 1
    QString frameUrl;             // frame and iframe: the address its document has now, when readable
    // The page shows it as code (lines as written, a fixed-width font)
    // though its tags do not say so: the copy keeps it untranslated.
    bool showsAsCode = false;
};

struct CDomSnapshot {
    QString url;
    QString characterSet; // the charset the browser decoded the document with
    QString contentType;
    std::vector<CDomItem> items;
    bool tooBig = false; // the reading script stopped at its limits
};

// What the reading script may send at most; a bigger document is translated
// from its source as delivered.
inline constexpr int kMaxSnapshotNodes = 1000000;
inline constexpr qint64 kMaxSnapshotChars = 64LL * 1024 * 1024;

// Reads the reading script's JSON: {u, cs, ct, big, n: [items]}, each item
// an array: [0, name, publicId, systemId], [1, node, name, [attr, value...],
// state], [2], [3, text], [4, text]; a state holds v (value), c (checked),
// s (selected), f (frame address), k (shows as code). False with a reason
// when it is not one.
bool ParseDomSnapshot(const QByteArray& json, CDomSnapshot& out, QString* error = nullptr);
// The item list alone, as the array "n" holds it.
bool ParseDomItems(const QJsonArray& items, std::vector<CDomItem>& out, QString* error = nullptr);

// The attribute a copy written into the translation pane carries on every
// element: its source node's number. The pane indexes its elements by it and
// then takes it off, so nothing saved from the pane carries it.
inline constexpr char kCopyNodeAttribute[] = "data-lingwin-node";

struct CRenderedHtmlOptions {
    // When set, every element of the copy carries its source node's number in
    // this attribute, so a node of the copy can find its source node.
    QString nodeIdAttribute;
    // The items are the contents of one element, not a document: no charset
    // declaration is added.
    bool fragment = false;
};

// The HTML of a still copy of the document: the page's doctype, elements with
// their current attributes and form values, script-made text, translate="no"
// on what shows as code; scripts and
// event-handler attributes inert, <noscript> as a page with scripts shows it,
// no refresh, the charset declared as UTF-8 (the text is already decoded).
// Items that do not nest properly are closed or ignored, never trusted.
QString SerializeRenderedDocument(const CDomSnapshot& snapshot, const CRenderedHtmlOptions& options = {});

// Builds a snapshot by hand: the small DOMs of tests, documents made in code.
class CDomBuilder {
public:
    CDomBuilder& Doctype(const QString& name, const QString& publicId = {}, const QString& systemId = {});
    CDomBuilder& Open(const QString& name, QList<QPair<QString, QString>> attributes = {});
    CDomBuilder& Close();
    CDomBuilder& Text(const QString& text);
    CDomBuilder& Comment(const QString& text);
    // Sets live state on the element opened last.
    CDomBuilder& Value(const QString& value);
    CDomBuilder& Checked(bool on);
    CDomBuilder& Selected(bool on);
    CDomBuilder& FrameUrl(const QString& url);
    CDomBuilder& ShowsAsCode();
    // An element with only text inside.
    CDomBuilder& Element(const QString& name, const QString& text, QList<QPair<QString, QString>> attributes = {});

    CDomSnapshot Take() { return std::move(m_snapshot); }
    CDomSnapshot& Snapshot() { return m_snapshot; }

private:
    CDomItem* LastOpen();
    CDomSnapshot m_snapshot;
    int m_nextNode = 0;
};

// Whether a document is translated from its rendered DOM or from its source
// as delivered by the server.
enum class SourceKind { Rendered, Delivered };
// Text documents and documents the user wants translated as delivered go the
// delivered way; everything else as rendered.
SourceKind ChooseSource(bool deliveredOption, const QString& contentType);

// When a document is still enough to be read: its text unchanged for
// `quietMs`, or `capMs` after its load whatever it does.
struct CSettlePolicy {
    int quietMs = 500;
    int capMs = 10000;
    // How much longer to wait, given how long the text has been still and
    // how long ago the document loaded; 0 when it may be read now.
    int RemainingMs(qint64 quietForMs, qint64 sinceLoadMs) const;
};

} // namespace lingwin
