#pragma once

#include "translate/DriverHost.h"

#include <QString>
#include <QStringList>

namespace lingwin {

// Several pieces of HTML translated as one document: each piece goes inside
// a block of its own, between two comments naming the batch and the piece's
// index, and comes back from between the same comments. The engine keeps
// comments byte for byte, and a block of its own keeps a piece's sentences
// apart from its neighbours'. A piece whose comments did not come back
// whole, or came back out of order, is given back untranslated: never
// another piece's text.
class CFragmentBatch {
public:
    explicit CFragmentBatch(QStringList fragments);
    // With a token of one's own (tests); otherwise a random one per batch,
    // which no page can guess to forge a boundary.
    CFragmentBatch(QStringList fragments, QString token);

    const QStringList& Fragments() const { return m_fragments; }
    // The document to translate.
    QString Document() const;
    // The translated pieces out of the engine's document; `damaged` counts
    // the pieces given back untranslated.
    QStringList Split(const QString& translatedDocument, int* damaged = nullptr) const;

private:
    QString OpenMark(qsizetype index) const;
    QString CloseMark(qsizetype index) const;

    QStringList m_fragments;
    QString m_strToken;
};

// Translates `fragments` through a file-to-file engine call, with two
// temporary files named by `temporaryFile` (removed afterwards). Returns the
// engine's result; on 0, `translated` has one entry per fragment.
long TranslateFragmentsThroughFiles(const QStringList& fragments, QStringList* translated,
                                    const TranslateFileFn& translateFile,
                                    const std::function<QString()>& temporaryFile, int* damaged = nullptr);

} // namespace lingwin
