#pragma once

#include <QList>
#include <QString>

namespace lingwin::mt {

// A lenient HTML tokenizer: every character of the document belongs to
// exactly one token, so joining the tokens' raw text gives the document back.
// Nothing is ever rejected; what is not a tag is text.
struct CHtmlToken {
    enum Kind {
        Text,     // character data, entities still encoded
        StartTag, // "<name ...>"
        EndTag,   // "</name>"
        Comment,  // "<!-- -->"
        Other,    // doctype, processing instruction, CDATA, a tag cut off by the end
        RawText,  // the contents of script, style, textarea, xmp, plaintext
    };
    Kind kind = Text;
    QString raw;
    QString name; // tags: lower case
};

QList<CHtmlToken> TokenizeHtml(const QString& html);

struct CHtmlAttribute {
    QString name;      // lower case
    QString value;     // entities decoded
    qsizetype valueStart = -1; // where the value's text starts in the tag, -1 when it has none
    qsizetype valueEnd = -1;
};

// The attributes of a start tag, in order.
QList<CHtmlAttribute> ParseAttributes(const QString& tagRaw);
const CHtmlAttribute* FindAttribute(const QList<CHtmlAttribute>& attrs, QLatin1StringView name);

// Character references decoded: named ones of HTML 4 and numeric ones;
// anything else stays as written.
QString DecodeEntities(const QString& text);
// Text for the document: "&", "<", ">" and a no-break space written as
// references, and in attribute values the quotes too.
QString EscapeHtmlText(const QString& text);
QString EscapeHtmlAttribute(const QString& text);

bool IsVoidElement(const QString& name);

// Whether two documents parse into the same tree of elements (names and
// attribute names, parent and child); text, comments and the order of
// siblings do not count, and the unknown-word colour spans are ignored.
bool SameElementTree(const QString& a, const QString& b);

} // namespace lingwin::mt
