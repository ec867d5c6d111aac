#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace lingwin::mt {

// One form of a word: its surface and the pair's tags, part of speech first
// ("n", "f", "nn", "sg", "nom").
struct CWordForm {
    QString surface;
    QStringList tags;
    bool operator==(const CWordForm&) const = default;
};

// How the forms of a lemma differ from it: a lemma "stem + lemmaEnding" has
// the forms "stem + ending" with their tags.
struct CParadigm {
    QString lemmaEnding;
    std::vector<std::pair<QString, QStringList>> endings;
};

// A lemma of a compiled dictionary: its part of speech with the tags that
// belong to the word rather than the form (gender, animacy, aspect, ...).
struct CLexeme {
    QString lemma;
    QStringList lexical; // "n.f.nn" as a list; the part of speech first
    int paradigm = -1;
    int stem = 0; // the stem is lemma.left(stem)
    QString Pos() const { return lexical.value(0); }
};

// The tags of a form that belong to the word: the part of speech and the run
// of gender, animacy, aspect or transitivity tags right after it.
QStringList LexicalTags(const QStringList& tags);

// Every lemma of one compiled dictionary (an analyser or a generator) and
// the paradigm it inflects by, recovered from the dictionary's paths.
class CParadigmIndex {
public:
    // Walks every path of `binFile` ("lt-print"); `generator` when the
    // analysis is on the input side. False with a reason when it cannot.
    static bool Read(const QString& binFile, bool generator, CParadigmIndex* index, QString* error);
    // The same from lt-print's text, for tests.
    static CParadigmIndex FromText(const QByteArray& att, bool generator);

    QByteArray Serialize() const;
    static bool Deserialize(const QByteArray& data, CParadigmIndex* index);

    bool Empty() const { return m_lexemes.empty(); }
    size_t LexemeCount() const { return m_lexemes.size(); }
    size_t ParadigmCount() const { return m_paradigms.size(); }

    // The lexemes spelt `lemma` (letter case aside when none matches exactly)
    // with the part of speech `pos`; all parts of speech when `pos` is empty.
    std::vector<const CLexeme*> Find(const QString& lemma, const QString& pos) const;
    // The lexeme whose lemma shares the longest ending with `lemma` and whose
    // paradigm fits it, with part of speech `pos` and, when given, the word's
    // tag `gender` ("m", "f", "n"/"nt", "mf", or an aspect "impf", "perf");
    // among equals the most common paradigm. Null when there is none.
    const CLexeme* Propose(const QString& lemma, const QString& pos, const QString& gender) const;
    // The forms of `lemma` inflected as `like`; false when `lemma` does not
    // end as `like`'s lemma does after its stem.
    bool Inflect(const CLexeme& like, const QString& lemma, std::vector<CWordForm>* forms) const;
    const CParadigm& ParadigmOf(const CLexeme& lexeme) const { return m_paradigms[size_t(lexeme.paradigm)]; }

private:
    void Add(const QString& lemma, const QStringList& lexical, const std::vector<CWordForm>& forms,
             QHash<QString, int>& paradigmIds);
    void Finish();

    std::vector<CParadigm> m_paradigms;
    std::vector<int> m_uses; // lexemes per paradigm
    std::vector<CLexeme> m_lexemes;
    QHash<QString, std::vector<int>> m_byLemma; // case-folded lemma -> lexemes
    std::vector<QString> m_lower;               // case-folded lemmas, as m_lexemes
    std::vector<QString> m_lowerEndings;        // case-folded lemma endings, as m_paradigms
};

// Indexes read once per dictionary file and kept in "<folder>/": reading a
// big dictionary takes seconds, loading the kept index a fraction of that.
class CParadigmCache {
public:
    explicit CParadigmCache(QString folder) : m_strFolder(std::move(folder)) {}

    // Null with a reason when the file cannot be read.
    std::shared_ptr<const CParadigmIndex> Get(const QString& binFile, bool generator, QString* error = nullptr);

private:
    const QString m_strFolder;
    std::mutex m_mutex;
    std::map<QString, std::pair<QString, std::shared_ptr<const CParadigmIndex>>> m_cache;
};

} // namespace lingwin::mt
