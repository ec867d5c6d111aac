#pragma once

#include "mt/HtmlTokens.h"
#include "mt/StreamText.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace lingwin::mt {

struct CFormatterOptions {
    QStringList keepTags;    // more elements whose contents stay as written
    QStringList keepClasses; // more class names that mark such elements
    // The user's reserved words. Inside formatting the formatter takes them
    // out itself and marks them with the elements around them, so each keeps
    // its formatting (elsewhere the stream's own protection takes them out).
    QStringList reservedWords;
};

// The elements whose contents are always left as written (code, pre, ...).
const QStringList& LeftAloneTags();

// The more elements to leave alone as the user writes them: names apart by
// spaces, commas or semicolons. Tag names are letters, digits and hyphens
// after a letter (put in lower case); class names hold no character of a
// selector's syntax. False when one is neither, `bad` then holds it.
enum class KeepNameKind { Tag, Class };
bool ParseKeepNames(const QString& text, KeepNameKind kind, QStringList* names, QString* bad = nullptr);

// The engine's HTML formatter. Only text ever goes to the pair: markup,
// scripts, styles, comments and attributes stay here and are put back
// around the translation. Text is cut into units at block boundaries (and
// at the few tags that cannot be placed); inside a unit, inline formatting
// is carried on the words as word-bound blanks, so the pair itself says
// which translated words came from formatted ones; elements that are left
// alone (code, translate="no", ...) travel as one word each and come back
// byte for byte wherever the sentence puts them. Visible attributes are
// units of their own. The result always has the source's element tree:
// where placing the formatting would change it, the unit falls back to the
// source's order of tags.
class CHtmlFormatter {
public:
    explicit CHtmlFormatter(const QString& html, const CFormatterOptions& options = {});

    // Every unit in turn: a marker superblank, its text, a sentence end.
    QByteArray Stream() const { return m_stream; }
    int UnitCount() const { return int(m_units.size()); }

    // The document from the translated stream: `translated` holds the units
    // in order, each after its marker. A "[lw:k]" superblank says the
    // blocks after it are the source kept as it was (its words are unknown)
    // until a "[lw:t]". A unit missing from it keeps its source text.
    QString Assemble(const QByteArray& translated, const CMarkupStyle& style, CWordList* unknown) const;

    static QByteArray KeptMark() { return "[lw:k]"; }
    static QByteArray TranslatedMark() { return "[lw:t]"; }
    // A unit as sent starts with its marker ("[lw:u12]"), which numbers it
    // within its document: its length, 0 for a stream without one.
    static qsizetype UnitMarkerLength(const QByteArray& stream) {
        if (!stream.startsWith("[lw:u"))
            return 0;
        const qsizetype end = stream.indexOf(']');
        return end < 0 ? 0 : end + 1;
    }
    // A stream of several units cut before each unit's marker.
    static QList<QByteArray> SplitAtUnits(const QByteArray& stream);
    // Whether an answer holds words that lost the marks that say which
    // stretch of the source they came from: a word the generator leaves
    // empty shifts every mark after it up to the end of the request. Sent
    // again in smaller pieces, the harm stays within one of them.
    static bool MarksLost(const QByteArray& answer);

    // Assembly a few units at a time, for a document that is shown while it
    // is translated. Assemble(stream) equals AssembleReplies of the replies
    // ReadReplies takes from the same stream, whatever order they came in.
    struct UnitReply {
        QList<CStreamToken> tokens;
        bool kept = false;
        bool present = false;
    };
    using Replies = std::vector<UnitReply>;
    Replies EmptyReplies() const { return Replies(m_units.size()); }
    // Takes the units of a translated stream (markers and marks as in
    // Assemble; `kept` is the mark in force at its start; a mark inside a
    // unit holds for its text after it). Returns the units it held.
    QList<int> ReadReplies(const QByteArray& translated, Replies& replies, bool kept = false) const;
    // `safe` (may be null) tells whether the units had to keep the source's
    // order of tags to keep the element tree.
    QString AssembleReplies(const Replies& replies, const CMarkupStyle& style, CWordList* unknown,
                            bool* safe = nullptr) const;
    // A unit as it goes to the pair, marker and sentence end included.
    QByteArray UnitStream(int unit) const;

    // An element that carries the node attribute and owns text: the units
    // inside it that no such element nested in it holds, and its own
    // attributes' units belong to the block around it. Replacing its
    // contents shows its units (and those of the blocks inside it).
    struct Block {
        int node = -1;   // the attribute's value
        int parent = -1; // the block around it, -1 at the top
        std::vector<int> units;      // owned, in document order
        std::vector<int> rangeUnits; // every unit inside its contents
        int openPart = -1;
        int closePart = -1;
        int openTok = -1;
        int closeTok = -1;
    };
    // The blocks in document order; `outside` gets the units no block holds.
    std::vector<Block> Blocks(const QString& nodeAttribute, std::vector<int>* outside = nullptr) const;
    // A block's contents from the replies so far (units without one keep
    // their source text); the units' HTML is kept in `unitHtml`.
    // With `safe`, every unit keeps the source's order of tags, as
    // AssembleReplies does when one unit in the document needs it.
    QString AssembleBlock(const Block& block, const Replies& replies, const CMarkupStyle& style,
                          std::vector<QString>& unitHtml, bool safe = false) const;

private:
    enum class ItemKind { Text, Blank, Open, Close, Opaque };
    struct Item {
        ItemKind kind = ItemKind::Text;
        QString text; // Text: decoded; Blank: as written
        QString raw;  // Text: as written
        int tok = -1; // tags: the token; Opaque: the first token
        int tokEnd = -1; // Opaque: the last token
        bool translateAttributes = true;
        int pair = -1; // Open/Close: the pair, -1 when not placeable
        bool cut = false; // Text: a bar between phrases, kept where it stands
    };
    struct Pair {
        int openItem = -1;
        int closeItem = -1;
        int parent = -1;
        QString name;
    };
    struct Unit {
        int attributeTok = -1; // an attribute value's unit: its tag
        QString sourceText;    // plain text, for the spacing rules
        QList<Item> items;
        std::vector<Pair> pairs;
        QByteArray stream;
        int firstObject = 0; // objects are numbered across the document
        // "[lw:rK]": the reserved words taken out inside formatting, each
        // with the pairs it was in.
        std::vector<std::pair<QString, QList<int>>> reserved;
    };
    struct Part {
        int tok = -1;  // a token as written (attributes translated when `translate`)
        int unit = -1; // or a unit
        bool translate = true;
        QString raw; // or this text as written
    };

    struct Atom;
    // Where the reply put a unit's text items and elements (atoms
    // [first, last]), and each item's nearest placed one on either side.
    struct Span {
        int first = -1;
        int last = -1;
    };
    struct Neighbours {
        std::vector<Span> spans; // by item
        std::vector<int> left, right;
        int replyAtoms = 0;
    };
    struct UnitResult;

    void Build(const CFormatterOptions& options);
    void FlushSegment(QList<Item>& items);
    void AddPiece(QList<Item> items, std::vector<Pair> pairs);
    void AddRawItems(const QList<Item>& items);
    void AddAttributeUnits(int tok);
    // Whether all the text of the element that token `tok` opens is inside
    // code elements (code, kbd, samp...), and there is some.
    bool AllCodeInside(int tok) const;
    QByteArray ProtectedText(Unit& unit, const QString& text, const QList<int>& open) const;
    QByteArray PieceStream(Unit& unit);

    QString EmitToken(int tok, bool translate, const std::vector<QString>& unitHtml) const;
    QString EmitRange(int from, int to, bool translate, const std::vector<QString>& unitHtml) const;
    QString AssemblePiece(const Unit& unit, const QList<CStreamToken>& reply, bool kept,
                          const CMarkupStyle& style, CWordList* unknown, bool safe,
                          const std::vector<QString>& unitHtml) const;
    // Atoms [first, last) for a pair none of whose words came back, or -1s.
    std::pair<int, int> LostPairRange(const Unit& unit, const std::vector<Atom>& atoms,
                                      const Neighbours& around, int pair) const;
    QString AssembleAttribute(const Unit& unit, const QList<CStreamToken>& reply, bool kept,
                              CWordList* unknown) const;
    QString Join(const std::vector<QString>& unitHtml) const;
    QString JoinParts(int from, int to, const std::vector<QString>& unitHtml) const;
    QString UnitHtml(int unit, const UnitReply& reply, const CMarkupStyle& style, CWordList* unknown, bool safe,
                     const std::vector<QString>& unitHtml) const;

    QSet<QString> m_reserved; // case-folded
    QString m_source;
    QList<CHtmlToken> m_tokens;
    std::vector<Unit> m_units;
    std::vector<Part> m_parts;
    QHash<int, QList<QPair<int, int>>> m_attributeUnits; // token -> (attribute index, unit)
    QStringList m_blanks; // what "[lw:bN]" stands for
    QByteArray m_stream;
    int m_nOpaque = 0;
};

} // namespace lingwin::mt
