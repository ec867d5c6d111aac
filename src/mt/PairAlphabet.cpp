/*
 * Reads the letters and tags of a compiled dictionary by running lt-print -a, caches the result
 * per file, and checks user dictionary entries against the alphabets of a pair's source and target
 * side. ReadPairAlphabet returns an alphabet marked unknown on any failure, and the checks skip an
 * unknown alphabet. CPairAlphabetCache::Get reads a file again only when its size or modification
 * time changes. CheckEntryForPair tests the part of speech, the word, the translation and each
 * form line in that order, and stops at the first failure.
 */
#include "mt/PairAlphabet.h"

#include "mt/LanguageNames.h"
#include "mt/UserDictionaryBuild.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>

namespace lingwin::mt {

// Letters are compared in lower case, and the lower case is remembered so each letter is reported
// once. The reported letter keeps the case of its first appearance: for "Ññ" with no ñ in the
// alphabet, the result is "Ñ". Non-letters such as digits and spaces are never reported.
QString CPairAlphabet::MissingLetters(const QString& text) const {
    QString missing;
    if (!known)
        return missing;
    QSet<char32_t> seen;
    for (char32_t c : text.toUcs4()) {
        if (!QChar::isLetter(c))
            continue;
        const char32_t lower = QChar::toLower(c);
        if (letters.contains(lower) || seen.contains(lower))
            continue;
        seen.insert(lower);
        missing += QString::fromUcs4(&c, 1);
    }
    return missing;
}

CPairAlphabet ReadPairAlphabet(const QString& binFile) {
    CPairAlphabet a;
    // Any failure returns the alphabet with known false: no file, no start within 10 s, no finish
    // within 30 s, or a non-zero exit.
    if (binFile.isEmpty() || !QFileInfo(binFile).isFile())
        return a;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral("lt-print"), {QStringLiteral("-a"), binFile});
    if (!p.waitForStarted(10000))
        return a;
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(1000);
        return a;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return a;
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw);
        // A line "<n>" becomes the tag "n". Every other line adds its letters, lower-cased; "<>"
        // is too short to be a tag.
        if (line.size() > 2 && line.startsWith(QLatin1Char('<')) && line.endsWith(QLatin1Char('>'))) {
            a.tags.insert(line.mid(1, line.size() - 2));
            continue;
        }
        for (char32_t c : line.toUcs4()) {
            if (QChar::isLetter(c))
                a.letters.insert(QChar::toLower(c));
        }
    }
    // Output with tags but no letters still counts as unknown, which switches off the
    // part-of-speech check as well.
    a.known = !a.letters.isEmpty();
    return a;
}

CPairAlphabet CPairAlphabetCache::Get(const QString& binFile) {
    const QFileInfo fi(binFile);
    const QString stamp = QString::number(fi.size()) + QLatin1Char(' ') +
                          QString::number(fi.lastModified().toMSecsSinceEpoch());
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_cache.find(binFile);
        if (it != m_cache.end() && it->second.first == stamp)
            return it->second.second;
    }
    CPairAlphabet a = ReadPairAlphabet(binFile);
    std::lock_guard lock(m_mutex);
    m_cache[binFile] = {stamp, a};
    return a;
}

bool CheckEntryForPair(const CUserEntry& e, const QString& mode, const CPairAlphabet& source,
                       const CPairAlphabet& target, QString* reason) {
    auto bad = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    QString src, dst;
    // A mode name that SplitModeName cannot split falls back to SourceLanguage and TargetLanguage.
    if (!SplitModeName(mode, &src, &dst)) {
        src = SourceLanguage(mode);
        dst = TargetLanguage(mode);
    }
    if (source.known && !source.tags.contains(e.pos))
        return bad(QStringLiteral("часть речи «%1» неизвестна направлению").arg(e.pos));
    auto letters = [&](const QString& text, const CPairAlphabet& a, const QString& lang,
                       const QString& field) {
        const QString missing = a.MissingLetters(text);
        if (missing.isEmpty())
            return true;
        bad(QStringLiteral("%1 «%2»: букв «%3» нет в алфавите языка «%4»")
                .arg(field, text, missing, LanguageDisplayName(lang)));
        return false;
    };
    if (!letters(e.source, source, src, QStringLiteral("слово")) ||
        !letters(e.target, target, dst, QStringLiteral("перевод")))
        return false;
    // Each form line is "side<TAB>form<TAB>tags". Side "s" is checked against the source alphabet
    // and anything else against the target. Lines without exactly three fields are skipped.
    for (const QString& line : e.forms) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() != 3)
            continue;
        const bool sourceSide = parts[0] == QLatin1String("s");
        if (!letters(parts[1], sourceSide ? source : target, sourceSide ? src : dst, QStringLiteral("форма")))
            return false;
    }
    return true;
}

} // namespace lingwin::mt
