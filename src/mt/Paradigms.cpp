/*
 * Builds an index of inflection paradigms from a compiled dictionary and uses it to inflect new
 * words like known ones. Read runs lt-print to get the transducer as text, and FromText parses
 * each section into a state graph. FromText walks every path that does not enter a loop and groups
 * the resulting forms by lemma and lexical tags. Add splits each group into a stem and a shared
 * paradigm of endings, and Finish builds the lookup tables that Find, Propose and Inflect rely on.
 * CParadigmCache keeps built indexes in memory and as serialized text files, so a later process
 * can skip lt-print.
 */
#include "mt/Paradigms.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace lingwin::mt {

namespace {

// Raised whenever the kept index changes its meaning.
constexpr int kIndexFormat = 1;
// The first line of every serialized index. Raising kIndexFormat makes older files fail
// Deserialize. It also changes the cache file names, because the hash in CParadigmCache::Get
// includes this line.
const QByteArray kMagic = "lingwin-paradigms " + QByteArray::number(kIndexFormat);

// A dictionary's paths are many, but a runaway regular expression section
// must not take the machine.
constexpr size_t kMaxPaths = 40'000'000;

bool IsNounPos(const QString& pos) {
    return pos == QLatin1String("n") || pos == QLatin1String("np");
}

// Any part of speech starting with "vb" counts as a verb, e.g. "vblex" or "vbser".
bool IsVerbPos(const QString& pos) {
    return pos.startsWith(QLatin1String("vb"));
}

QString Folded(const QString& s) {
    return s.toCaseFolded();
}

// Neuter is written "nt" in the noun lexical tags (see kNoun), while a bare "n" would be the noun
// part-of-speech tag itself.
QString GenderTag(const QString& gender) {
    return gender == QLatin1String("n") ? QStringLiteral("nt") : gender;
}

struct CArc {
    int to;
    int in;  // symbol ids
    int out;
};

// One section of lt-print's output as a graph.
struct CSection {
    // Outgoing arcs, indexed by state number.
    std::vector<std::vector<CArc>> arcs;
    // One flag per state, set for final states.
    std::vector<char> final;
};

// The states on a loop (regular expressions for numbers and the like): their
// paths are endless, and their "words" no lemma. Tarjan's strongly connected
// components, without recursion.
std::vector<char> CyclicStates(const std::vector<std::vector<CArc>>& arcs) {
    const size_t n = arcs.size();
    std::vector<int> index(n, -1), low(n, 0);
    std::vector<char> onStack(n, 0), cyclic(n, 0);
    std::vector<int> stack;
    int counter = 0;
    struct CFrame {
        int state;
        size_t arc;
    };
    for (size_t root = 0; root < n; ++root) {
        if (index[root] >= 0)
            continue;
        // An explicit call stack replaces recursion. Each frame holds a state and the index of its
        // next arc to try, so deep dictionaries cannot overflow the machine stack.
        std::vector<CFrame> calls{{int(root), 0}};
        index[root] = low[root] = counter++;
        stack.push_back(int(root));
        onStack[root] = 1;
        while (!calls.empty()) {
            CFrame& f = calls.back();
            const size_t v = size_t(f.state);
            if (f.arc < arcs[v].size()) {
                const size_t w = size_t(arcs[v][f.arc++].to);
                // A self-loop makes a one-state component cyclic; the size check below would miss
                // it.
                if (w == v) {
                    cyclic[v] = 1;
                } else if (index[w] < 0) {
                    index[w] = low[w] = counter++;
                    stack.push_back(int(w));
                    onStack[w] = 1;
                    calls.push_back({int(w), 0});
                } else if (onStack[w]) {
                    // A state still on the stack belongs to the current component, so its index
                    // can lower v's low link.
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            // v is the root of a component; everything above it on the stack belongs to that
            // component.
            if (low[v] == index[v]) {
                std::vector<int> component;
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[size_t(w)] = 0;
                    component.push_back(w);
                } while (size_t(w) != v);
                if (component.size() > 1) {
                    for (int c : component)
                        cyclic[size_t(c)] = 1;
                }
            }
            calls.pop_back();
            if (!calls.empty()) {
                const size_t parent = size_t(calls.back().state);
                // This mirrors the recursive step after returning from a child: the parent's low
                // link takes the child's.
                low[parent] = std::min(low[parent], low[v]);
            }
        }
    }
    return cyclic;
}

// Splits "lemma<t1><t2>" into the lemma and its tags; false for analyses
// that are not one word with tags (joined or split words, bare lemmas).
bool SplitAnalysis(const std::string& a, QString* lemma, QStringList* tags) {
    const size_t first = a.find('<');
    // A '<' at position 0 means no lemma, and npos means no tags.
    if (first == 0 || first == std::string::npos)
        return false;
    *lemma = QString::fromUtf8(a.data(), qsizetype(first));
    if (lemma->contains(QLatin1Char('#')) || lemma->contains(QLatin1Char('+')))
        return false;
    tags->clear();
    size_t at = first;
    // Tags must follow one another directly. In "a<n>b<sg>", the 'b' after the first tag makes the
    // analysis fail.
    while (at < a.size()) {
        if (a[at] != '<')
            return false;
        const size_t end = a.find('>', at);
        if (end == std::string::npos)
            return false;
        *tags << QString::fromUtf8(a.data() + at + 1, qsizetype(end - at - 1));
        at = end + 1;
    }
    return !tags->isEmpty();
}

} // namespace

// Keeps the part of speech and the tags straight after it that belong to its fixed set, stopping
// at the first other tag. For example, n.f.sg.nom gives n.f and vblex.tv.pres gives vblex.tv. Any
// part of speech that is neither noun nor verb uses the "sint" set.
QStringList LexicalTags(const QStringList& tags) {
    static const QStringList kNoun = {"m",  "f",  "nt",  "mf",  "mfn", "ut",  "aa", "an",
                                      "nn", "ant", "top", "cog", "al",  "org", "acr"};
    static const QStringList kVerb = {"impf", "perf", "dual", "tv", "iv"};
    static const QStringList kAdj = {"sint"};
    QStringList out;
    if (tags.isEmpty())
        return out;
    const QString& pos = tags.front();
    out << pos;
    const QStringList& set = IsNounPos(pos) ? kNoun : IsVerbPos(pos) ? kVerb : kAdj;
    for (qsizetype i = 1; i < tags.size() && set.contains(tags[i]); ++i)
        out << tags[i];
    return out;
}

CParadigmIndex CParadigmIndex::FromText(const QByteArray& att, bool generator) {
    // Symbols are interned: a letter, a tag or the empty symbol.
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> symbols;
    auto intern = [&](const char* b, size_t n) {
        std::string s(b, n);
        // Both spellings of the empty symbol are interned as the empty string, so appending them
        // adds nothing.
        if (s == "ε" || s == "@0@")
            s.clear();
        const auto it = ids.find(s);
        if (it != ids.end())
            return it->second;
        const int id = int(symbols.size());
        symbols.push_back(s);
        ids.emplace(std::move(s), id);
        return id;
    };
    std::vector<CSection> sections(1);
    const char* p = att.constData();
    const char* end = p + att.size();
    while (p < end) {
        const char* eol = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        if (!eol)
            eol = end;
        // A line starting with "--" opens a new section; each section is a separate graph whose
        // states are numbered from 0.
        if (eol - p >= 2 && p[0] == '-' && p[1] == '-') {
            sections.emplace_back();
        } else {
            const char* fields[6];
            size_t lens[6];
            int n = 0;
            const char* f = p;
            while (n < 6) {
                const char* tab = static_cast<const char*>(memchr(f, '\t', size_t(eol - f)));
                const char* fe = tab ? tab : eol;
                fields[n] = f;
                lens[n] = size_t(fe - f);
                ++n;
                if (!tab)
                    break;
                f = tab + 1;
            }
            CSection& s = sections.back();
            // Any state number that is seen grows both vectors, so arcs and final flags always
            // have one slot per state up to the largest number.
            auto state = [&](int i) {
                const int v = std::atoi(std::string(fields[i], lens[i]).c_str());
                if (size_t(v) >= s.arcs.size()) {
                    s.arcs.resize(size_t(v) + 1);
                    s.final.resize(size_t(v) + 1, 0);
                }
                return v;
            };
            // Lines with four or more fields are arcs ("from to in out [weight]"). A line whose
            // first field is a number and which has an empty or missing second field marks a final
            // state ("state [weight]").
            if (n >= 4 && lens[1] > 0) {
                const int from = state(0), to = state(1);
                s.arcs[size_t(from)].push_back({to, intern(fields[2], lens[2]), intern(fields[3], lens[3])});
            } else if (n >= 1 && lens[0] > 0 && std::isdigit(static_cast<unsigned char>(fields[0][0]))) {
                s.final[size_t(state(0))] = 1;
            }
        }
        // On the last line eol is end, so p moves past end and the loop stops.
        p = eol + 1;
    }

    // Every path of every section, depth first; a state already on the path
    // is not entered again, so loops (numbers, punctuation) end.
    struct CGroup {
        QString lemma;
        QStringList lexical;
        std::vector<CWordForm> forms;
    };
    std::vector<CGroup> groups;
    QHash<QString, int> groupIds;
    QHash<QString, QStringList> tagCache;
    size_t paths = 0;
    // A generator maps analysis to surface and an analyser maps surface to analysis; the callers
    // below swap in and out so analysis is always first.
    auto record = [&](const std::string& analysis, const std::string& surface) {
        QString lemma;
        QStringList tags;
        if (!SplitAnalysis(analysis, &lemma, &tags) || surface.empty())
            return;
        const QStringList lexical = LexicalTags(tags);
        // The 0x1f separator keeps lemma and tags apart in the key, so "ab"+"c" cannot match
        // "a"+"bc".
        const QString key = lemma + QChar(0x1f) + lexical.join(QLatin1Char('.'));
        auto it = groupIds.find(key);
        if (it == groupIds.end()) {
            it = groupIds.insert(key, int(groups.size()));
            groups.push_back({lemma, lexical, {}});
        }
        groups[size_t(*it)].forms.push_back({QString::fromStdString(surface), tags});
    };
    for (const CSection& s : sections) {
        if (s.arcs.empty())
            continue;
        const std::vector<char> cyclic = CyclicStates(s.arcs);
        // When the start state lies on a loop, the whole section is skipped.
        if (cyclic[0])
            continue;
        std::vector<char> onPath(s.arcs.size(), 0);
        struct CFrame {
            int state;
            size_t arc;
            size_t inLen, outLen;
        };
        std::string in, out;
        // Each frame records the lengths of in and out on entering its state, so backtracking only
        // needs to truncate them.
        std::vector<CFrame> stack{{0, 0, 0, 0}};
        onPath[0] = 1;
        if (s.final[0])
            record(generator ? in : out, generator ? out : in);
        // kMaxPaths counts only paths that reach a final state, and stops the walk of all later
        // sections too.
        while (!stack.empty() && paths < kMaxPaths) {
            CFrame& top = stack.back();
            const auto& arcs = s.arcs[size_t(top.state)];
            if (top.arc >= arcs.size()) {
                onPath[size_t(top.state)] = 0;
                stack.pop_back();
                if (!stack.empty()) {
                    in.resize(stack.back().inLen);
                    out.resize(stack.back().outLen);
                }
                continue;
            }
            const CArc a = arcs[top.arc++];
            // States already on the path and states on a loop are never entered, so every walk
            // ends.
            if (onPath[size_t(a.to)] || cyclic[size_t(a.to)])
                continue;
            // A previous sibling arc may have extended the strings; they are cut back to this
            // state's lengths before the next symbols are added.
            in.resize(top.inLen);
            out.resize(top.outLen);
            in += symbols[size_t(a.in)];
            out += symbols[size_t(a.out)];
            onPath[size_t(a.to)] = 1;
            stack.push_back({a.to, 0, in.size(), out.size()});
            if (s.final[size_t(a.to)]) {
                ++paths;
                record(generator ? in : out, generator ? out : in);
            }
        }
    }

    CParadigmIndex index;
    // One paradigmIds map is shared by all groups, so lexemes with identical endings point to one
    // CParadigm.
    QHash<QString, int> paradigmIds;
    for (const CGroup& g : groups)
        index.Add(g.lemma, g.lexical, g.forms, paradigmIds);
    index.Finish();
    return index;
}

// The stem is the longest common prefix of the lemma and all forms, compared case-sensitively.
// With "кот" and forms "кот", "кота", "коту", the stem is 3 characters: the lemma ending is "" and
// the endings are "", "а", "у". With "день" and forms "день", "дня", the stem is 1 character: the
// lemma ending is "ень" and the endings are "ень", "ня".
void CParadigmIndex::Add(const QString& lemma, const QStringList& lexical, const std::vector<CWordForm>& forms,
                         QHash<QString, int>& paradigmIds) {
    // The stem is what the lemma and all its forms begin with.
    qsizetype stem = lemma.size();
    for (const CWordForm& f : forms) {
        qsizetype i = 0;
        while (i < stem && i < f.surface.size() && f.surface[i] == lemma[i])
            ++i;
        stem = i;
    }
    CParadigm p;
    p.lemmaEnding = lemma.mid(stem);
    QStringList keyLines;
    for (const CWordForm& f : forms) {
        const QString ending = f.surface.mid(stem);
        const QString line = ending + QLatin1Char('\t') + f.tags.join(QLatin1Char('.'));
        // The same ending with the same tags is kept once.
        if (keyLines.contains(line))
            continue;
        keyLines << line;
        p.endings.emplace_back(ending, f.tags);
    }
    // Sorting makes the key independent of form order, so two lexemes whose forms came in
    // different orders still share a paradigm. The endings vector keeps the first lexeme's order.
    keyLines.sort();
    const QString key = p.lemmaEnding + QLatin1Char('\n') + keyLines.join(QLatin1Char('\n'));
    auto it = paradigmIds.find(key);
    if (it == paradigmIds.end()) {
        it = paradigmIds.insert(key, int(m_paradigms.size()));
        m_paradigms.push_back(std::move(p));
    }
    // The lexeme stores its paradigm's index and the stem length in characters.
    m_lexemes.push_back({lemma, lexical, *it, int(stem)});
}

void CParadigmIndex::Finish() {
    // Orders lexemes by lemma, then by lexical tags, comparing the lists element by element.
    std::sort(m_lexemes.begin(), m_lexemes.end(), [](const CLexeme& a, const CLexeme& b) {
        return a.lemma != b.lemma ? a.lemma < b.lemma : a.lexical < b.lexical;
    });
    // m_uses counts lexemes per paradigm, and Propose uses it to break ties. m_lower and
    // m_lowerEndings run parallel to m_lexemes and m_paradigms, and m_byLemma maps a folded lemma
    // to lexeme indices. All of these must be rebuilt after any Add, which FromText and
    // Deserialize both do.
    m_uses.assign(m_paradigms.size(), 0);
    m_byLemma.clear();
    m_lower.clear();
    m_lower.reserve(m_lexemes.size());
    for (size_t i = 0; i < m_lexemes.size(); ++i) {
        ++m_uses[size_t(m_lexemes[i].paradigm)];
        m_lower.push_back(Folded(m_lexemes[i].lemma));
        m_byLemma[m_lower.back()].push_back(int(i));
    }
    m_lowerEndings.clear();
    for (const CParadigm& p : m_paradigms)
        m_lowerEndings.push_back(Folded(p.lemmaEnding));
}

bool CParadigmIndex::Read(const QString& binFile, bool generator, CParadigmIndex* index, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QFileInfo(binFile).isFile())
        return fail(QStringLiteral("нет файла %1").arg(binFile));
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral("lt-print"), {binFile});
    if (!p.waitForStarted(10000))
        return fail(QStringLiteral("не удалось запустить lt-print: %1").arg(p.errorString()));
    p.closeWriteChannel();
    QByteArray att;
    // The 120 s limit applies to each wait for more output, not to the whole run. A large
    // dictionary that keeps writing is never cut off.
    while (p.state() != QProcess::NotRunning) {
        if (!p.waitForReadyRead(120000) && p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(1000);
            return fail(QStringLiteral("lt-print %1 не закончил работу").arg(binFile));
        }
        att += p.readAllStandardOutput();
    }
    // Output that arrived between the last read and the exit is collected here.
    att += p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return fail(QStringLiteral("lt-print не прочитал %1: %2")
                        .arg(binFile, QString::fromUtf8(p.readAllStandardError()).trimmed()));
    *index = FromText(att, generator);
    // A dictionary that yields no lexeme counts as a failure, so the cache does not keep an empty
    // index.
    if (index->Empty())
        return fail(QStringLiteral("в словаре %1 не нашлось ни одного слова").arg(binFile));
    return true;
}

QByteArray CParadigmIndex::Serialize() const {
    // Format: the magic line, then for each paradigm a "P<TAB>lemma ending<TAB>count" line
    // followed by count lines of "ending<TAB>dotted tags", then one
    // "L<TAB>lemma<TAB>lexical<TAB>paradigm<TAB>stem" line per lexeme. Paradigms come first so
    // Deserialize can check each lexeme's paradigm index.
    QByteArray out = kMagic + '\n';
    for (const CParadigm& p : m_paradigms) {
        out += "P\t" + p.lemmaEnding.toUtf8() + '\t' + QByteArray::number(qsizetype(p.endings.size())) + '\n';
        for (const auto& [ending, tags] : p.endings)
            out += ending.toUtf8() + '\t' + tags.join(QLatin1Char('.')).toUtf8() + '\n';
    }
    for (const CLexeme& l : m_lexemes)
        out += "L\t" + l.lemma.toUtf8() + '\t' + l.lexical.join(QLatin1Char('.')).toUtf8() + '\t' +
               QByteArray::number(l.paradigm) + '\t' + QByteArray::number(l.stem) + '\n';
    return out;
}

bool CParadigmIndex::Deserialize(const QByteArray& data, CParadigmIndex* index) {
    CParadigmIndex r;
    const QList<QByteArray> lines = data.split('\n');
    if (lines.isEmpty() || lines[0] != kMagic)
        return false;
    QHash<QByteArray, QStringList> tagLists;
    // Identical dotted tag strings are split once and share the resulting list.
    auto tagsOf = [&](const QByteArray& dotted) {
        auto it = tagLists.find(dotted);
        if (it == tagLists.end())
            it = tagLists.insert(dotted, QString::fromUtf8(dotted).split(QLatin1Char('.'), Qt::SkipEmptyParts));
        return *it;
    };
    qsizetype i = 1;
    while (i < lines.size()) {
        const QByteArray& line = lines[i++];
        // The trailing newline of Serialize leaves an empty last element, which is skipped here.
        if (line.isEmpty())
            continue;
        const QList<QByteArray> f = line.split('\t');
        if (f[0] == "P" && f.size() == 3) {
            CParadigm p;
            p.lemmaEnding = QString::fromUtf8(f[1]);
            const int n = f[2].toInt();
            // The ending lines belong to this P line and are consumed by advancing i. A file that
            // ends early is rejected.
            for (int k = 0; k < n; ++k, ++i) {
                if (i >= lines.size())
                    return false;
                const qsizetype tab = lines[i].indexOf('\t');
                if (tab < 0)
                    return false;
                p.endings.emplace_back(QString::fromUtf8(lines[i].left(tab)), tagsOf(lines[i].mid(tab + 1)));
            }
            r.m_paradigms.push_back(std::move(p));
        } else if (f[0] == "L" && f.size() == 5) {
            const int paradigm = f[3].toInt();
            // A lexeme may only refer to a paradigm already read.
            if (paradigm < 0 || size_t(paradigm) >= r.m_paradigms.size())
                return false;
            r.m_lexemes.push_back({QString::fromUtf8(f[1]), tagsOf(f[2]), paradigm, f[4].toInt()});
        } else {
            // Any other line rejects the whole file, so CParadigmCache::Get rebuilds the index
            // from the dictionary.
            return false;
        }
    }
    r.Finish();
    *index = std::move(r);
    return true;
}

// The lookup ignores case, but lemmas spelled exactly as asked are preferred: asking for "Paris"
// returns only "Paris" lexemes when any exist, otherwise "paris" ones. An empty pos accepts every
// part of speech.
std::vector<const CLexeme*> CParadigmIndex::Find(const QString& lemma, const QString& pos) const {
    std::vector<const CLexeme*> exact, folded;
    const auto it = m_byLemma.constFind(Folded(lemma));
    if (it == m_byLemma.constEnd())
        return {};
    for (int i : *it) {
        const CLexeme& l = m_lexemes[size_t(i)];
        if (!pos.isEmpty() && l.Pos() != pos)
            continue;
        (l.lemma == lemma ? exact : folded).push_back(&l);
    }
    return exact.empty() ? folded : exact;
}

// Among lexemes of the same part of speech, without spaces and with the gender if one is asked
// for, this picks the lexeme whose lemma shares the longest ending with the new word. Its
// paradigm's lemma ending must be a proper suffix of the new word.
const CLexeme* CParadigmIndex::Propose(const QString& lemma, const QString& pos, const QString& gender) const {
    const QString want = gender.isEmpty() ? QString() : GenderTag(gender);
    const QString lower = Folded(lemma);
    const CLexeme* best = nullptr;
    qsizetype bestLength = -1;
    for (size_t i = 0; i < m_lexemes.size(); ++i) {
        const CLexeme& l = m_lexemes[i];
        if (l.Pos() != pos || l.lemma.contains(QLatin1Char(' ')))
            continue;
        if (!want.isEmpty() && !l.lexical.contains(want))
            continue;
        const QString& ending = m_lowerEndings[size_t(l.paradigm)];
        if (!lower.endsWith(ending) || lower.size() <= ending.size())
            continue;
        const QString& other = m_lower[i];
        qsizetype n = 0;
        // Common suffix length, counted from the end of both folded lemmas. For "лампа" against
        // "рампа", а, п, м and а match and л differs from р, so n = 4. Against "папа", n = 2, so
        // "рампа" wins.
        while (n < lower.size() && n < other.size() && lower[lower.size() - 1 - n] == other[other.size() - 1 - n])
            ++n;
        // Ties go to the paradigm used by more lexemes, then to the one with more endings. Further
        // ties keep the earlier lexeme in sorted order, because the comparisons are strict.
        const bool better =
            !best || n > bestLength ||
            (n == bestLength && (m_uses[size_t(l.paradigm)] > m_uses[size_t(best->paradigm)] ||
                                 (m_uses[size_t(l.paradigm)] == m_uses[size_t(best->paradigm)] &&
                                  m_paradigms[size_t(l.paradigm)].endings.size() >
                                      m_paradigms[size_t(best->paradigm)].endings.size())));
        if (better) {
            best = &l;
            bestLength = n;
        }
    }
    return best;
}

bool CParadigmIndex::Inflect(const CLexeme& like, const QString& lemma, std::vector<CWordForm>* forms) const {
    const CParadigm& p = ParadigmOf(like);
    // The stem must not be empty.
    if (!lemma.endsWith(p.lemmaEnding) || lemma.size() <= p.lemmaEnding.size())
        return false;
    // With "рампа" as the model (lemma ending "а", endings "а", "ы", "е"), "лампа" gives the stem
    // "ламп" and the forms "лампа", "лампы", "лампе". On false, forms is left untouched.
    const QString stem = lemma.chopped(p.lemmaEnding.size());
    forms->clear();
    for (const auto& [ending, tags] : p.endings)
        forms->push_back({stem + ending, tags});
    return true;
}

std::shared_ptr<const CParadigmIndex> CParadigmCache::Get(const QString& binFile, bool generator, QString* error) {
    const QFileInfo fi(binFile);
    if (!fi.isFile()) {
        if (error)
            *error = QStringLiteral("нет файла %1").arg(binFile);
        return nullptr;
    }
    // The stamp combines size, modification time and mode. The key holds the absolute path and
    // mode, so the analyser and generator index of one file are kept apart.
    const QString stamp = QString::number(fi.size()) + QLatin1Char(' ') +
                          QString::number(fi.lastModified().toMSecsSinceEpoch()) +
                          (generator ? QLatin1String(" g") : QLatin1String(" a"));
    const QString key = fi.absoluteFilePath() + (generator ? QLatin1String("|g") : QLatin1String("|a"));
    // The lock is held through any build, so callers wait while one index is read or rebuilt.
    std::lock_guard lock(m_mutex);
    const auto it = m_cache.find(key);
    if (it != m_cache.end() && it->second.first == stamp)
        return it->second.second;
    // The file name is the first 20 hex characters of a SHA-1 over key, stamp and format line. A
    // change to the dictionary, the mode or kIndexFormat gives a new name, so an outdated file is
    // simply not found.
    const QByteArray name = QCryptographicHash::hash((key + QLatin1Char('\n') + stamp).toUtf8() + '\n' + kMagic,
                                                     QCryptographicHash::Sha1)
                                .toHex()
                                .left(20);
    const QString kept = QDir(m_strFolder).filePath(fi.completeBaseName() + QLatin1Char('-') +
                                                     QString::fromLatin1(name) + QLatin1String(".txt"));
    auto index = std::make_shared<CParadigmIndex>();
    QFile f(kept);
    // A missing file and one Deserialize rejects both lead to a rebuild.
    bool loaded = f.open(QIODevice::ReadOnly) && CParadigmIndex::Deserialize(f.readAll(), index.get());
    f.close();
    if (!loaded) {
        QString why;
        // A failure is not cached, so the next call tries lt-print again.
        if (!CParadigmIndex::Read(binFile, generator, index.get(), &why)) {
            if (error)
                *error = why;
            return nullptr;
        }
        // Kept for the next process; one that cannot write it just reads again.
        QDir().mkpath(m_strFolder);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a reader
        // never sees a half-written index.
        QSaveFile out(kept);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(index->Serialize());
            out.commit();
        }
    }
    m_cache[key] = {stamp, index};
    return index;
}

} // namespace lingwin::mt
