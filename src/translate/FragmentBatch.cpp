/*
 * Packs several HTML pieces into one document so a single file-to-file engine call translates them
 * all, then cuts the engine's output back into pieces. A batch draws one random token that goes
 * into every boundary comment. Document writes each piece between an opening and a closing mark
 * carrying that token and the piece's index. Split finds those same marks again.
 * TranslateFragmentsThroughFiles chains these steps: it writes the document to one temporary file,
 * calls the engine into a second file, splits the result, and removes both files on every path.
 */
#include "translate/FragmentBatch.h"

#include <platform/UrlHelpers.h>

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

namespace lingwin {

namespace {

// Sixty-four random bits written as exactly 16 hexadecimal digits, zero-padded on the left, so
// every token has the same length.
QString NewToken() {
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// Temporary files may come back as file: addresses, while QFile needs a plain local path.
QString LocalFile(const QString& pathOrAddress) {
    return pathOrAddress.startsWith(QLatin1String("file:")) ? LocalPathFromAddress(pathOrAddress) : pathOrAddress;
}

} // namespace

CFragmentBatch::CFragmentBatch(QStringList fragments) : CFragmentBatch(std::move(fragments), NewToken()) {}

CFragmentBatch::CFragmentBatch(QStringList fragments, QString token)
    : m_fragments(std::move(fragments)), m_strToken(std::move(token)) {}

QString CFragmentBatch::OpenMark(qsizetype index) const {
    return QStringLiteral("<!--lingwin-fragment %1 %2-->").arg(m_strToken).arg(index);
}

QString CFragmentBatch::CloseMark(qsizetype index) const {
    return QStringLiteral("<!--/lingwin-fragment %1 %2-->").arg(m_strToken).arg(index);
}

QString CFragmentBatch::Document() const {
    QString out = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n");
    qsizetype size = out.size();
    // The 120 extra characters per piece are a rough allowance for the wrapping div and the two
    // marks, so the string is allocated about once.
    for (const QString& f : m_fragments)
        size += f.size() + 120;
    out.reserve(size + 32);
    for (qsizetype i = 0; i < m_fragments.size(); ++i) {
        // The block ends the sentence before it and the one inside it; the
        // comments inside the block are what the split trusts.
        out += QStringLiteral("<div data-lingwin-fragment=\"%1\">").arg(i);
        out += OpenMark(i);
        out += m_fragments[i];
        out += CloseMark(i);
        out += QLatin1String("</div>\n");
    }
    out += QLatin1String("</body></html>\n");
    return out;
}

QStringList CFragmentBatch::Split(const QString& translated, int* damaged) const {
    QStringList out;
    out.reserve(m_fragments.size());
    int bad = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i < m_fragments.size(); ++i) {
        const QString open = OpenMark(i);
        const QString close = CloseMark(i);
        // The search starts after the last piece that came back whole, so marks must appear in
        // index order. If a piece fails, `from` stays put and the next piece is searched from the
        // same place.
        const qsizetype start = translated.indexOf(open, from);
        const qsizetype end = start < 0 ? -1 : translated.indexOf(close, start + open.size());
        // Another piece's mark inside this one: the engine moved text across
        // a boundary, and what lies between is no one piece's translation.
        const QString foreign = QStringLiteral("lingwin-fragment %1 ").arg(m_strToken);
        const qsizetype contentStart = start + open.size();
        // When `start` is negative the condition short-circuits before the substring is taken, so
        // the meaningless `contentStart` is never used.
        if (start < 0 || end < 0 || QStringView(translated).mid(contentStart, end - contentStart).contains(foreign)) {
            out.append(m_fragments[i]);
            ++bad;
            continue;
        }
        out.append(translated.mid(contentStart, end - contentStart));
        from = end + close.size();
    }
    if (damaged)
        *damaged = bad;
    return out;
}

long TranslateFragmentsThroughFiles(const QStringList& fragments, QStringList* translated,
                                    const TranslateFileFn& translateFile,
                                    const std::function<QString()>& temporaryFile, int* damaged) {
    if (fragments.isEmpty()) {
        translated->clear();
        return 0;
    }
    const CFragmentBatch batch(fragments);
    const QString source = LocalFile(temporaryFile());
    const QString target = LocalFile(temporaryFile());
    auto cleanUp = [&] {
        if (!source.isEmpty())
            QFile::remove(source);
        if (!target.isEmpty())
            QFile::remove(target);
    };
    // Two empty names or the same name twice would make the engine read and write one file.
    if (source.isEmpty() || target.isEmpty() || source == target) {
        cleanUp();
        return -1;
    }
    QSaveFile out(source);
    // The engine is only called once QSaveFile has committed, so it never reads a half-written
    // source file.
    if (!out.open(QIODevice::WriteOnly) || out.write(batch.Document().toUtf8()) < 0 || !out.commit()) {
        cleanUp();
        return -1;
    }
    // With no engine function the result is -1, so `translated` is left untouched.
    const long result = translateFile ? translateFile(QString(), source, target, false, QStringLiteral("utf-8")) : -1;
    if (result == 0) {
        QFile in(target);
        if (!in.open(QIODevice::ReadOnly)) {
            cleanUp();
            return -1;
        }
        *translated = batch.Split(QString::fromUtf8(in.readAll()), damaged);
    }
    cleanUp();
    return result;
}

} // namespace lingwin
