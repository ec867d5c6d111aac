// Time to rebuild a pair's private copy after a change to the user entries,
// for a few entries: the figure the dictionary dialogs wait for. Entries
// inflect as words of the pair's own dictionaries ("inflects like"), so the
// paradigm indexes are read too: once from the compiled dictionaries (cold),
// then from the engine's data folder (kept).
//
//   build/bench/user_dictionary [mode ...] [--entries N]     (every installed pair by default, 5 entries)
//
// Reference: the same rebuild with entries that carry no paradigm (the
// lemma and the regular English and Spanish forms only). Goal: a rebuild
// after one added entry under 500 ms.

#include <mt/Paradigms.h>
#include <mt/PairAlphabet.h>
#include <mt/UserDictionaryBuild.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace lingwin::mt;

namespace {

QString Word(const QString& lang, int round, int i) {
    // Letters every pair of the language has; the endings pick ordinary paradigms.
    const QString base = lang.section('_', 0, 0);
    const QString tag = QString(QChar(u'a' + round % 26)) + QChar(u'a' + i % 26);
    if (base == "eng")
        return "zworb" + tag + "ler";
    if (base == "spa")
        return "zvorb" + tag + "ada";
    static const QString kCyr = QStringLiteral("бвгдклмнпрстфхцчшжз");
    QString stem = QStringLiteral("зворб");
    stem += kCyr[round % kCyr.size()];
    stem += kCyr[i % kCyr.size()];
    return stem + QStringLiteral("ка");
}

struct CTimes {
    std::vector<qint64> ms;
    QString Summary() const {
        std::vector<qint64> s = ms;
        std::sort(s.begin(), s.end());
        return QStringLiteral("median %1 ms (min %2, max %3)").arg(s[s.size() / 2]).arg(s.front()).arg(s.back());
    }
};

int Run(const QString& mode, int count, const QString& root) {
    const QString pair = QStringLiteral("/usr/share/apertium/modes/%1.mode").arg(mode);
    QString analyser, generator;
    if (!PairDictionaryFiles(pair, &analyser, &generator)) {
        std::printf("%s: the pair has no analyser, bilingual dictionary and generator\n", qPrintable(mode));
        return 1;
    }
    const QString src = SourceLanguage(mode), tgt = TargetLanguage(mode);

    // The indexes: read from the pair (cold), then loaded as kept.
    const QString kept = QDir(root).filePath("paradigms");
    QElapsedTimer t;
    t.start();
    CParadigmCache cold(kept);
    QString error;
    const auto srcIndex = cold.Get(analyser, false, &error);
    const qint64 coldSrc = t.restart();
    const auto tgtIndex = cold.Get(generator, true, &error);
    const qint64 coldTgt = t.restart();
    if (!srcIndex || !tgtIndex) {
        std::printf("%s: cannot read the dictionaries: %s\n", qPrintable(mode), qPrintable(error));
        return 1;
    }
    CParadigmCache warm(kept);
    warm.Get(analyser, false);
    warm.Get(generator, true);
    const qint64 load = t.restart();
    std::printf("%s: indexes %zu + %zu lemmas, %zu + %zu paradigms; read from the pair %lld + %lld ms, "
                "kept index loaded in %lld ms\n",
                qPrintable(mode), srcIndex->LexemeCount(), tgtIndex->LexemeCount(), srcIndex->ParadigmCount(),
                tgtIndex->ParadigmCount(), static_cast<long long>(coldSrc), static_cast<long long>(coldTgt),
                static_cast<long long>(load));

    const int rounds = 5;
    for (const bool inflected : {false, true}) {
        for (const int n : {1, count}) {
            CTimes build, resolve;
            size_t forms = 0;
            for (int round = 0; round < rounds; ++round) {
                // Each round changes the entries, so each one really rebuilds.
                std::vector<CUserEntry> entries;
                t.restart();
                for (int i = 0; i < n; ++i) {
                    CUserEntry e{Word(src, round + (inflected ? 7 : 0) + n, i), "n",
                                 Word(tgt, round + (inflected ? 7 : 0) + n, i), "f", {}};
                    if (inflected) {
                        for (const bool source : {true, false}) {
                            const CParadigmIndex& index = source ? *srcIndex : *tgtIndex;
                            const QString lemma = source ? e.source : e.target;
                            const CLexeme* like = index.Propose(lemma, "n", "f");
                            if (!like)
                                like = index.Propose(lemma, "n", {});
                            std::vector<CWordForm> made;
                            if (like && index.Inflect(*like, lemma, &made)) {
                                (source ? e.likeSource : e.likeTarget) = like->lemma;
                                for (const CWordForm& f : made)
                                    e.forms << QString(source ? "s" : "t") + '\t' + f.surface + '\t' +
                                                   f.tags.join('.');
                            }
                        }
                        forms += size_t(e.forms.size());
                    }
                    entries.push_back(e);
                }
                resolve.ms.push_back(t.restart());
                const auto r = CUserDictionaryBuilder::Build(QDir(root).filePath("userdicts"), mode, pair, entries);
                build.ms.push_back(t.restart());
                if (!r.ok || !r.rebuilt) {
                    std::printf("%s: build failed: %s\n", qPrintable(mode), qPrintable(r.error));
                    return 1;
                }
            }
            std::printf("  %-26s %d entr%s: rebuild %s%s\n",
                        inflected ? "inflected like the pair's," : "reference (no paradigm),", n,
                        n == 1 ? "y" : "ies", qPrintable(build.Summary()),
                        inflected ? qPrintable(QStringLiteral("; forms found in %1; %2 forms per entry")
                                                   .arg(resolve.Summary())
                                                   .arg(forms / size_t(rounds * n)))
                                  : "");
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList modes;
    int count = 5;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == "--entries" && i + 1 < args.size())
            count = std::max(1, args[++i].toInt());
        else
            modes << args[i];
    }
    if (modes.isEmpty()) {
        for (const QString& f : QDir("/usr/share/apertium/modes").entryList({"*.mode"}, QDir::Files, QDir::Name))
            modes << f.chopped(5);
    }
    QTemporaryDir dir;
    int rc = 0;
    for (const QString& mode : modes)
        rc |= Run(mode, count, dir.path());
    std::printf("goal: a rebuild after one added entry under 500 ms\n");
    return rc;
}
