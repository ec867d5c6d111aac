#pragma once

#include <QByteArray>
#include <QString>

namespace lingwin::mt {

struct CDecodedSource {
    QString text;    // NUL characters removed: they would end a request early
    QString charset; // what the bytes were read as
};

// Decodes a document: a byte-order mark first, then (HTML only) the charset
// its <meta> declares, then the caller's hint (the HTTP header), else ICU's
// guess. A declaration that the bytes plainly contradict (invalid UTF-8 said
// to be UTF-8) is ignored in favour of the guess. Bytes that do not decode
// become U+FFFD.
CDecodedSource DecodeSource(const QByteArray& bytes, bool html, const QString& hint);

// The charset a <meta> of the document's head declares, or empty.
QString DeclaredHtmlCharset(const QByteArray& head);

// The document with its charset declaration saying UTF-8: an existing
// declaration is rewritten in place, otherwise one is added at the start of
// <head> (or of the document). A document already declaring UTF-8 is returned
// unchanged.
QString DeclareUtf8(const QString& html);

} // namespace lingwin::mt
