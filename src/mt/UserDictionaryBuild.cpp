/*
 * Turns a direction's user entries into three small XML dictionaries (analyser, bilingual and
 * generator), compiles them with lt-comp and appends each to the matching compiled dictionary of
 * the installed pair with lt-append. It then writes a private mode file whose pipeline points at
 * the merged binaries. The word forms come from the entry's own form lines or from small regular
 * English and Spanish paradigms in FormsOf, and MakeUserDixSources turns them into XML text.
 * ContentHash names each build folder, so the same entries over the same pair reuse a finished
 * folder. A build is written in a hidden work folder under a shared file lock and renamed into
 * place; RemoveAbandonedBuilds deletes work folders only when it can take that lock exclusively.
 */
#include "mt/UserDictionaryBuild.h"

#include "mt/ModeFile.h"
#include "mt/PairAlphabet.h"
#include "mt/Paradigms.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lingwin::mt {

// The id of the single section that Dictionary writes into each of the three generated files.
const QString CUserDictionaryBuilder::kSection = QStringLiteral("lingwin_user");

namespace {

// Raised whenever the dictionaries we write change, so old builds are not reused.
constexpr int kFormat = 2;

// One surface with its tags in order. For example, "mesas" with n, f, pl; MonoEntries puts the
// surface on the left and the lemma plus these tags on the right.
struct CForm {
    QString surface;
    QStringList tags;
};

// The text before the first underscore, so "eng_US" gives "eng"; a code with no underscore comes
// back whole.
QString BaseLanguage(const QString& lang) {
    return lang.section(QLatin1Char('_'), 0, 0);
}

// Only the base "eng" counts as genderless. Every other code, including an empty one, gets gender
// tags on nouns and proper nouns.
bool HasGender(const QString& lang) {
    return BaseLanguage(lang) != QLatin1String("eng");
}

// Only the five plain Latin vowels, compared case-folded. An accented final vowel such as "á" is
// therefore not counted, and SpanishPlural adds "es" after it.
bool IsVowel(QChar c) {
    return QStringLiteral("aeiou").contains(c.toLower());
}

// Inflection works on the last word of a phrase.
QString EnglishPlural(const QString& w) {
    // Sibilant endings take "es" ("box" becomes "boxes"), consonant plus y becomes "ies" ("city"
    // becomes "cities", but "day" becomes "days"), and everything else takes "s". FormsOf also
    // uses this for the third person singular of verbs ("watch" becomes "watches").
    if (w.endsWith(QLatin1String("s")) || w.endsWith(QLatin1String("x")) || w.endsWith(QLatin1String("z")) ||
        w.endsWith(QLatin1String("ch")) || w.endsWith(QLatin1String("sh")))
        return w + QLatin1String("es");
    // The length guard makes w[size - 2] exist; a lone "y" falls through and becomes "ys".
    if (w.size() > 1 && w.endsWith(QLatin1Char('y')) && !IsVowel(w[w.size() - 2]))
        return w.chopped(1) + QLatin1String("ies");
    return w + QLatin1Char('s');
}

// A final e takes only "d" ("bake" becomes "baked"), consonant plus y becomes "ied" ("carry"
// becomes "carried"), and every other word takes "ed".
QString EnglishPast(const QString& w) {
    if (w.endsWith(QLatin1Char('e')))
        return w + QLatin1Char('d');
    if (w.size() > 1 && w.endsWith(QLatin1Char('y')) && !IsVowel(w[w.size() - 2]))
        return w.chopped(1) + QLatin1String("ied");
    return w + QLatin1String("ed");
}

// A single final e is dropped only in words longer than two letters ("make" becomes "making").
// "see" keeps it through the "ee" check, and "be" keeps it through the length check ("being").
QString EnglishIng(const QString& w) {
    if (w.size() > 2 && w.endsWith(QLatin1Char('e')) && !w.endsWith(QLatin1String("ee")))
        return w.chopped(1) + QLatin1String("ing");
    return w + QLatin1String("ing");
}

// A vowel ending takes "s" ("mesa" becomes "mesas"), z becomes "ces" ("luz" becomes "luces"), and
// other consonants take "es" ("árbol" becomes "árboles"). An empty word is returned unchanged.
QString SpanishPlural(const QString& w) {
    if (w.isEmpty())
        return w;
    const QChar last = w.back();
    if (IsVowel(last))
        return w + QLatin1Char('s');
    if (last == QLatin1Char('z'))
        return w.chopped(1) + QLatin1String("ces");
    // A written accent on a last syllable ending in n or s is lost with the
    // added one: "charlatán" -> "charlatanes", "canción" -> "canciones".
    if (last == QLatin1Char('n') || last == QLatin1Char('s')) {
        // The two strings list the vowels in the same order, so indexOf in one gives the plain
        // vowel's position in the other.
        static const QString kAccented = QStringLiteral("áéíóú"), kPlain = QStringLiteral("aeiou");
        // Only the letter just before the final n or s is checked for an accent; at is negative
        // only for a one-letter word. For "canción" (size 7), at is 5, the "ó", so the result is
        // "canci" + "o" + "n" + "es".
        const qsizetype at = w.size() - 2;
        if (at >= 0 && kAccented.contains(w[at]))
            return w.left(at) + kPlain[kAccented.indexOf(w[at])] + w.mid(at + 1) + QLatin1String("es");
    }
    return w + QLatin1String("es");
}

// A Spanish noun phrase agrees up to its first preposition: "mesa redonda"
// -> "mesas redondas", "casa de campo" -> "casas de campo".
QString SpanishPhrasePlural(const QString& phrase) {
    // Words are compared lowercased, so "De" also stops agreement.
    static const QStringList kStops = {"de", "del", "a", "al", "en", "con", "para", "por", "sin", "sobre"};
    // With SkipEmptyParts and a single-space join, any run of spaces in the phrase comes out as
    // one space.
    QStringList words = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& w : words) {
        if (kStops.contains(w.toLower()))
            break;
        // Every word before the stop is pluralised, adjectives included, by the same noun rules.
        w = SpanishPlural(w);
    }
    return words.join(QLatin1Char(' '));
}

// Unset is masculine, the pairs' default; "n" is how people spell the pairs' "nt".
QString Gender(const CUserEntry& e) {
    // Any other value, such as "f" or "mf", passes through unchanged.
    if (e.gender.isEmpty())
        return QStringLiteral("m");
    return e.gender == QLatin1String("n") ? QStringLiteral("nt") : e.gender;
}

// "n.f.sg" gives n, f, sg; empty pieces from doubled or trailing dots are dropped.
QStringList Tags(const QString& dotted) {
    return dotted.split(QLatin1Char('.'), Qt::SkipEmptyParts);
}

// The forms of one side: the caller's when it gave any, else the regular
// paradigm of English and Spanish, else the lemma alone.
std::vector<CForm> FormsOf(const CUserEntry& e, bool sourceSide, const QString& lang, const QString& lemma,
                           bool withGender) {
    // A form line is "side TAB surface TAB dotted tags". Once any line of this side counts, the
    // lemma, gender and paradigms below are not used at all.
    std::vector<CForm> forms;
    const QString side = sourceSide ? QStringLiteral("s") : QStringLiteral("t");
    for (const QString& line : e.forms) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // For example, "t\tmesas\tn.f.pl" adds "mesas" with n, f, pl to the target side; lines of
        // the other side or with an empty surface are skipped.
        if (parts.size() == 3 && parts[0] == side && !parts[1].isEmpty())
            forms.push_back({parts[1], Tags(parts[2])});
    }
    if (!forms.empty())
        return forms;
    const QString base = BaseLanguage(lang);
    const QString g = Gender(e);
    // Nouns carry n, then the gender when asked, then the number. Spanish "casa" with gender f
    // gives "casa" n f sg and "casas" n f pl. Languages other than English and Spanish get only
    // the singular.
    if (e.pos == QLatin1String("n")) {
        QStringList sg{"n"}, pl{"n"};
        if (withGender) {
            sg << g;
            pl << g;
        }
        sg << "sg";
        pl << "pl";
        if (base == QLatin1String("eng"))
            return {{lemma, sg}, {EnglishPlural(lemma), pl}};
        if (base == QLatin1String("spa"))
            return {{lemma, sg}, {SpanishPhrasePlural(lemma), pl}};
        return {{lemma, sg}};
    }
    // Proper nouns get a single singular form tagged np al and have no plural.
    if (e.pos == QLatin1String("np")) {
        QStringList t{"np", "al"};
        if (withGender)
            t << g;
        t << "sg";
        return {{lemma, t}};
    }
    if (e.pos == QLatin1String("vblex")) {
        // Eight analyses over four surfaces, for example "walk" (inf and pres), "walks", "walked"
        // (past and pp) and "walking" (ger, pprs and subs).
        if (base == QLatin1String("eng")) {
            const QString past = EnglishPast(lemma), ing = EnglishIng(lemma);
            return {{lemma, {"vblex", "inf"}},
                    {lemma, {"vblex", "pres"}},
                    {EnglishPlural(lemma), {"vblex", "pri", "p3", "sg"}},
                    {past, {"vblex", "past"}},
                    {past, {"vblex", "pp"}},
                    {ing, {"vblex", "ger"}},
                    {ing, {"vblex", "pprs"}},
                    {ing, {"vblex", "subs"}}};
        }
        // Verbs of other languages get only their infinitive.
        return {{lemma, {"vblex", "inf"}}};
    }
    if (e.pos == QLatin1String("adj")) {
        if (base == QLatin1String("spa")) {
            // Spanish adjectives in o inflect for gender and number, so "rojo" gives rojo, roja,
            // rojos and rojas. Others are mf and vary only in number, so "verde" gives verde and
            // verdes.
            if (lemma.endsWith(QLatin1Char('o'))) {
                const QString stem = lemma.chopped(1);
                return {{lemma, {"adj", "m", "sg"}},
                        {stem + QLatin1Char('a'), {"adj", "f", "sg"}},
                        {lemma + QLatin1Char('s'), {"adj", "m", "pl"}},
                        {stem + QLatin1String("as"), {"adj", "f", "pl"}}};
            }
            return {{lemma, {"adj", "mf", "sg"}}, {SpanishPlural(lemma), {"adj", "mf", "pl"}}};
        }
        // Adjectives of other languages carry only adj. Adverbs and any other part of speech reach
        // the last return with their pos as the only tag.
        return {{lemma, {"adj"}}};
    }
    return {{lemma, {e.pos}}};
}

// The word's own tags as its forms on one side carry them.
QStringList SideLexicalTags(const CUserEntry& e, const QString& side, const QStringList& fallback) {
    // Only the first form line of the side is used, whatever its surface, and LexicalTags picks
    // from its tags. With no line for that side, the fallback comes back unchanged.
    for (const QString& line : e.forms) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() == 3 && parts[0] == side)
            return LexicalTags(Tags(parts[2]));
    }
    return fallback;
}

// Escapes &, <, > and double quotes, so the text can go into element content and into the
// double-quoted attributes written here.
QByteArray Escape(const QString& s) {
    return s.toHtmlEscaped().toUtf8();
}

// Spaces of a phrase are the compiler's blanks.
QByteArray Text(const QString& s) {
    QByteArray out;
    const QStringList words = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i)
            out += "<b/>";
        out += Escape(words[i]);
    }
    return out;
}

QByteArray Symbols(const QStringList& tags) {
    QByteArray out;
    for (const QString& t : tags)
        out += "<s n=\"" + Escape(t) + "\"/>";
    return out;
}

// The symbol definitions are sorted because QSet iteration order is not fixed. The same entries
// then give the same bytes, which ContentHash relies on.
QByteArray Dictionary(const QSet<QString>& tags, const QByteArray& body) {
    QStringList sorted(tags.begin(), tags.end());
    std::sort(sorted.begin(), sorted.end());
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dictionary>\n<alphabet/>\n<sdefs>\n";
    for (const QString& t : sorted)
        out += "<sdef n=\"" + Escape(t) + "\"/>\n";
    out += "</sdefs>\n<section id=\"" + Escape(CUserDictionaryBuilder::kSection) + "\" type=\"standard\">\n";
    out += body;
    out += "</section>\n</dictionary>\n";
    return out;
}

// One monolingual entry per form: surface on the left, lemma and tags on the right.
QByteArray MonoEntries(const QString& lemma, const std::vector<CForm>& forms, QSet<QString>& tags) {
    QByteArray out;
    for (const CForm& f : forms) {
        for (const QString& t : f.tags)
            tags.insert(t);
        out += "<e lm=\"" + Escape(lemma) + "\"><p><l>" + Text(f.surface) + "</l><r>" + Text(lemma) +
               Symbols(f.tags) + "</r></p></e>\n";
    }
    return out;
}

// The paths of the pair's three compiled dictionaries, exactly as they are spelled as the last
// word of their stage.
struct CPairFiles {
    QString analyser, bilingual, generator;
};

// The analyser is the first stage, the bilingual dictionary the "lt-proc -b"
// one and the generator the lt-proc stage that takes marks ($1) or -g.
bool FindPairFiles(const QString& modeLine, CPairFiles* files) {
    // A mode line that ParseModeLine cannot read yields no files at all.
    const CModePipeline p = ParseModeLine(modeLine);
    if (!p.IsValid())
        return false;
    for (qsizetype i = 0; i < p.stages.size(); ++i) {
        const QStringList& s = p.stages[i];
        // Only lt-proc stages of at least three words count, and their last word is taken to be
        // the dictionary file.
        if (QFileInfo(s.front()).fileName() != QLatin1String("lt-proc") || s.size() < 3)
            continue;
        const QString file = s.back();
        // The first stage is the analyser whatever its flags. A later stage is bilingual when -b
        // appears anywhere in it, else it is the generator when -g does. A later stage of the same
        // role overwrites an earlier one.
        if (i == 0)
            files->analyser = file;
        else if (s.contains(QLatin1String("-b")))
            files->bilingual = file;
        else if (s.contains(QLatin1String("-g")))
            files->generator = file;
    }
    // True only when all three roles were found.
    return !files->analyser.isEmpty() && !files->bilingual.isEmpty() && !files->generator.isEmpty();
}

// Quotes for the shell, with each ' written as '\''. For example, it's becomes 'it'\''s'.
QString Quoted(const QString& path) {
    QString q = path;
    q.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Replaces one program argument of the mode line, quoted or bare.
bool ReplaceArgument(QString& line, const QString& from, const QString& to) {
    // Tries the single-quoted spelling, then the double-quoted one, then the bare path. Every
    // occurrence of the first spelling found is replaced, and the new path is always
    // single-quoted. False means the path is absent, which Build reports as a rewrite failure.
    const QString quoted = QLatin1Char('\'') + from + QLatin1Char('\'');
    if (line.contains(quoted)) {
        line.replace(quoted, Quoted(to));
        return true;
    }
    const QString dquoted = QLatin1Char('"') + from + QLatin1Char('"');
    if (line.contains(dquoted)) {
        line.replace(dquoted, Quoted(to));
        return true;
    }
    if (line.contains(from)) {
        line.replace(from, Quoted(to));
        return true;
    }
    return false;
}

struct CCommand {
    QString program;
    QStringList args;
};

// Runs independent commands side by side (the three dictionaries are built
// apart from each other), waits for all, and reports the first failure.
bool RunAll(const std::vector<CCommand>& commands, QString* error) {
    // Every process is started before any is waited on, so they run at once. Merged channels let a
    // failure message include what the tool wrote to stderr.
    std::vector<std::unique_ptr<QProcess>> procs;
    for (const CCommand& c : commands) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(c.program, c.args);
        procs.push_back(std::move(p));
    }
    QString first;
    // Waits in the order given. The 10 s start limit and 60 s finish limit count from each wait,
    // so the whole call can take longer than 60 s.
    for (size_t i = 0; i < procs.size(); ++i) {
        QProcess& p = *procs[i];
        const CCommand& c = commands[i];
        QString why;
        if (!p.waitForStarted(10000)) {
            why = QStringLiteral("%1 could not be started: %2").arg(c.program, p.errorString());
        } else {
            // Closing stdin gives a tool that reads its input end of file instead of leaving it
            // waiting.
            p.closeWriteChannel();
            if (!p.waitForFinished(60000)) {
                // A process that has not finished is killed and given one second to exit.
                p.kill();
                p.waitForFinished(1000);
                why = QStringLiteral("%1 did not finish").arg(c.program);
            } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
                why = QStringLiteral("%1 %2 failed: %3")
                          .arg(c.program, c.args.join(QLatin1Char(' ')),
                               QString::fromUtf8(p.readAll()).trimmed());
            }
        }
        // Only the first failure is kept, but each later process is still waited for.
        if (first.isEmpty())
            first = why;
    }
    *error = first;
    // `error` is written even on success, where it becomes empty.
    return first.isEmpty();
}

// Succeeds only when the whole byte count was written.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Reads at most 64 KiB and returns the first non-blank line, trimmed. A missing or unreadable file
// gives an empty string, which Build refuses.
QString FirstLine(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : f.read(64 * 1024).split('\n')) {
        if (!line.trimmed().isEmpty())
            return QString::fromUtf8(line.trimmed());
    }
    return {};
}

} // namespace

// The text before the first hyphen, so "eng-spa" gives "eng". Unlike the target, it is not cut to
// its base here, but HasGender cuts it anyway.
QString SourceLanguage(const QString& mode) {
    return mode.section(QLatin1Char('-'), 0, 0);
}

// The second hyphen-separated field, cut to its base, so "eng-spa" gives "spa"; any fields after a
// second hyphen are ignored.
QString TargetLanguage(const QString& mode) {
    return BaseLanguage(mode.section(QLatin1Char('-'), 1, 1));
}

// Checks in a fixed order: source, target, the ampersand, double spaces, the "like" fields, part
// of speech, gender, form lines. Only the first problem is reported, and `reason` may be null.
bool ValidateUserEntry(const CUserEntry& e, QString* reason) {
    static const QStringList kPos = {"n", "np", "vblex", "adj", "adv"};
    static const QStringList kGenders = {"", "m", "f", "n", "nt", "mf"};
    auto bad = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    // Markup and control characters would change the dictionary's meaning or break it.
    auto badChar = [](const QString& s) -> QString {
        for (QChar c : s) {
            if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                QStringLiteral("<>\\@^$/{}[]#*").contains(c))
                return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                           ? QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper()
                           : QString(c);
        }
        return {};
    };
    // A blank field gets its own message. A field that is padded with spaces, or that holds a
    // disallowed character, gets a message naming the field and its value.
    auto check = [&](const QString& s, const QString& empty, const QString& field) {
        if (s.trimmed().isEmpty())
            return bad(empty);
        if (s != s.trimmed())
            return bad(QStringLiteral("%1 «%2» начинается или кончается пробелом").arg(field, s));
        const QString c = badChar(s);
        if (!c.isEmpty())
            return bad(QStringLiteral("%1 «%2»: недопустимый знак «%3»").arg(field, s, c));
        return true;
    };
    if (!check(e.source, QStringLiteral("пустое слово"), QStringLiteral("слово")) ||
        !check(e.target, QStringLiteral("пустой перевод"), QStringLiteral("перевод")))
        return false;
    // A page writes "&" as an entity, which reaches the analyser as formatting
    // inside the word: such a word would never be found.
    if (e.source.contains(QLatin1Char('&')))
        return bad(QStringLiteral("слово «%1»: со знаком «&» слово на странице не будет найдено").arg(e.source));
    // When both sides have a double space, the source is the one reported.
    if (e.source.contains(QStringLiteral("  ")) || e.target.contains(QStringLiteral("  ")))
        return bad(QStringLiteral("%1 «%2»: два пробела подряд")
                       .arg(e.source.contains(QStringLiteral("  ")) ? QStringLiteral("слово") : QStringLiteral("перевод"),
                            e.source.contains(QStringLiteral("  ")) ? e.source : e.target));
    // The "like" fields may be empty; only their characters are checked.
    for (const QString& like : {e.likeSource, e.likeTarget}) {
        const QString c = badChar(like);
        if (!c.isEmpty())
            return bad(QStringLiteral("«изменяется как» «%1»: недопустимый знак «%2»").arg(like, c));
    }
    if (e.pos.isEmpty())
        return bad(QStringLiteral("не указана часть речи"));
    if (!kPos.contains(e.pos))
        return bad(QStringLiteral("неизвестная часть речи «%1» (допустимы: %2)").arg(e.pos, kPos.join(", ")));
    // An empty gender is allowed and later read as masculine by Gender; both "n" and "nt" are
    // accepted.
    if (!kGenders.contains(e.gender))
        return bad(QStringLiteral("неизвестный род «%1» (допустимы: m, f, n, mf)").arg(e.gender));
    // Each form line needs side s or t, a non-empty surface without padding, and a non-empty tag
    // string with no spaces; none of them may hold a disallowed character.
    for (const QString& line : e.forms) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() != 3 || (parts[0] != QLatin1String("s") && parts[0] != QLatin1String("t")) ||
            parts[1].trimmed().isEmpty() || parts[1] != parts[1].trimmed() || !badChar(parts[1]).isEmpty() ||
            parts[2].isEmpty() || !badChar(parts[2]).isEmpty() || parts[2].contains(QLatin1Char(' ')))
            return bad(QStringLiteral("неверная форма «%1»").arg(line));
    }
    return true;
}

// Collapses runs of spaces in source and target to one, so "casa  de campo" becomes "casa de
// campo". If ValidateUserEntry ran before this, it would refuse such an entry for the double
// space.
void NormalizeUserEntry(CUserEntry& e) {
    auto collapse = [](QString& s) {
        // Blank or padded strings are left as they are, so that validation reports them.
        if (s.trimmed().isEmpty() || s != s.trimmed())
            return; // refused with its own reason
        static const QRegularExpression kRun(QStringLiteral(" {2,}"));
        s.replace(kRun, QStringLiteral(" "));
    };
    collapse(e.source);
    collapse(e.target);
    e.likeSource = e.likeSource.trimmed();
    e.likeTarget = e.likeTarget.trimmed();
}

// Fills `files` with analyser, bilingual and generator in that order. On false, `files` is left
// untouched.
bool PairFiles(const QString& pairModePath, QStringList* files) {
    CPairFiles f;
    if (!FindPairFiles(FirstLine(pairModePath), &f))
        return false;
    *files = {f.analyser, f.bilingual, f.generator};
    return true;
}

// Either out-pointer may be null and is then skipped.
bool PairDictionaryFiles(const QString& pairModePath, QString* analyser, QString* generator) {
    CPairFiles files;
    if (!FindPairFiles(FirstLine(pairModePath), &files))
        return false;
    if (analyser)
        *analyser = files.analyser;
    if (generator)
        *generator = files.generator;
    return true;
}

// Uses the same gender choice and FormsOf call as MakeUserDixSources, so the caller sees the forms
// a build would compile. For a noun in eng-spa, the English side gets no gender and the Spanish
// side does.
std::vector<CWordForm> CompiledForms(const CUserEntry& e, const QString& mode, bool sourceSide) {
    const QString src = SourceLanguage(mode), tgt = TargetLanguage(mode);
    const bool gendered = e.pos == QLatin1String("n") || e.pos == QLatin1String("np");
    const bool withGender = sourceSide ? gendered && HasGender(src) && !HasGender(tgt) : gendered && HasGender(tgt);
    std::vector<CWordForm> out;
    for (const CForm& f : FormsOf(e, sourceSide, sourceSide ? src : tgt, sourceSide ? e.source : e.target, withGender))
        out.push_back({f.surface, f.tags});
    return out;
}

// Each entry adds analyser entries for the source forms, generator entries for the target forms
// and one bilingual entry, and each dictionary collects its own tags. For eng-spa "table" to
// "mesa" (n, f), the bilingual entry is <l>table<s n="n"/></l><r>mesa<s n="n"/><s n="f"/></r>.
CUserDixSources MakeUserDixSources(const QString& mode, const std::vector<CUserEntry>& entries) {
    const QString src = SourceLanguage(mode), tgt = TargetLanguage(mode);
    QSet<QString> monoTags, bilTags, genTags;
    QByteArray mono, bil, gen;
    for (const CUserEntry& e : entries) {
        const bool gendered = e.pos == QLatin1String("n") || e.pos == QLatin1String("np");
        // The gender is the target's when it has one, else the source word's.
        const bool srcGender = gendered && HasGender(src) && !HasGender(tgt);
        const bool tgtGender = gendered && HasGender(tgt);
        mono += MonoEntries(e.source, FormsOf(e, true, src, e.source, srcGender), monoTags);
        // The generator source is written surface-to-lemma like the analyser; Build compiles it
        // rl, so it maps lemma and tags to the surface.
        gen += MonoEntries(e.target, FormsOf(e, false, tgt, e.target, tgtGender), genTags);

        // The bilingual entry maps the lemma and its leading tags; the tags after
        // them (number, person, ...) pass through.
        QStringList left{e.pos}, right{e.pos};
        // Proper nouns carry al on both sides, matching the np al forms FormsOf writes.
        if (e.pos == QLatin1String("np")) {
            left << "al";
            right << "al";
        }
        if (srcGender)
            left << Gender(e);
        if (tgtGender)
            right << Gender(e);
        // A side that inflects like a word of the pair has that word's own
        // (gender, animacy, aspect), as the pair's bilingual entries do.
        if (!e.likeSource.isEmpty())
            left = SideLexicalTags(e, QStringLiteral("s"), left);
        if (!e.likeTarget.isEmpty())
            right = SideLexicalTags(e, QStringLiteral("t"), right);
        // Both sides' tags go into the single symbol set of the bilingual dictionary.
        for (const QString& t : left + right)
            bilTags.insert(t);
        bil += "<e><p><l>" + Text(e.source) + Symbols(left) + "</l><r>" + Text(e.target) + Symbols(right) +
               "</r></p></e>\n";
    }
    // The order is analyser, bilingual, generator, which Build and ContentHash read back by field.
    return {Dictionary(monoTags, mono), Dictionary(bilTags, bil), Dictionary(genTags, gen)};
}

// A SHA-1 over the format number, the mode, the pair's mode line, the size and modification time
// of the three pair dictionaries, and the three generated XML texts. Changing any of these, or
// only the order of the entries, gives a different folder name.
QString CUserDictionaryBuilder::ContentHash(const QString& pairModePath, const QString& mode,
                                            const std::vector<CUserEntry>& entries) {
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QByteArray::number(kFormat) + '\n' + mode.toUtf8() + '\n');
    const QString line = FirstLine(pairModePath);
    h.addData(line.toUtf8() + '\n');
    // An upgraded pair keeps its mode file but changes its dictionaries.
    CPairFiles files;
    // When the mode line cannot be parsed, only the line itself goes into the hash.
    if (FindPairFiles(line, &files)) {
        for (const QString& f : {files.analyser, files.bilingual, files.generator}) {
            const QFileInfo fi(f);
            h.addData(QByteArray::number(fi.size()) + ' ' +
                      QByteArray::number(fi.lastModified().toMSecsSinceEpoch()) + '\n');
        }
    }
    const CUserDixSources dix = MakeUserDixSources(mode, entries);
    h.addData(dix.analyser);
    h.addData(dix.bilingual);
    h.addData(dix.generator);
    // The first 16 hex digits, that is 64 bits, name the build folder.
    return QString::fromLatin1(h.result().toHex().left(16));
}

namespace {

// The leading dot hides work folders, which is why RemoveAbandonedBuilds lists them with
// QDir::Hidden.
const QString kBuildPrefix = QStringLiteral(".build-");

// Every build in a mode's folder holds this file's lock shared while it
// works; whoever gets it exclusively knows no build is running there, so
// every work folder left is the remains of a killed one.
class CBuildLock {
public:
    // Creates the mode folder and the lock file when missing. A failed open or flock leaves Held()
    // false. With a blocking LOCK_SH the constructor waits for any exclusive holder; with LOCK_NB
    // it fails at once.
    CBuildLock(const QString& modeDir, int operation) {
        QDir().mkpath(modeDir);
        m_fd = ::open(QFile::encodeName(QDir(modeDir).filePath(QStringLiteral(".build.lock"))).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0 && ::flock(m_fd, operation) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    // Closing the descriptor releases the flock.
    ~CBuildLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CBuildLock(const CBuildLock&) = delete;
    CBuildLock& operator=(const CBuildLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace

// Each subfolder of root is taken as a mode. Only folders with the build prefix are deleted;
// finished hash folders stay.
void CUserDictionaryBuilder::RemoveAbandonedBuilds(const QString& root) {
    const QDir rootDir(root);
    for (const QString& mode : rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir modeDir(rootDir.filePath(mode));
        const QStringList works = modeDir.entryList({kBuildPrefix + QLatin1Char('*')},
                                                    QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        if (works.isEmpty())
            continue;
        // The exclusive lock is scoped to one iteration, so it is released before the next mode is
        // checked.
        const CBuildLock alone(modeDir.path(), LOCK_EX | LOCK_NB);
        if (!alone.Held())
            continue; // a build is running: its folder is not ours to judge
        for (const QString& name : works)
            QDir(modeDir.filePath(name)).removeRecursively();
    }
}

// When the hash folder already holds its mode file, this returns ok at once with rebuilt false.
// Otherwise it builds and sets rebuilt. On failure, modePath is empty and error explains why.
CUserDictionaryBuilder::Result CUserDictionaryBuilder::Build(const QString& root, const QString& mode,
                                                             const QString& pairModePath,
                                                             const std::vector<CUserEntry>& entries) {
    Result r;
    const QString line = FirstLine(pairModePath);
    CPairFiles files;
    if (line.isEmpty() || !FindPairFiles(line, &files)) {
        r.error = QStringLiteral("the mode file %1 has no analyser, bilingual dictionary and generator")
                      .arg(pairModePath);
        return r;
    }
    const QString modeFileName = mode + QLatin1String(".mode");
    const QDir modeDir(QDir(root).filePath(mode));
    const QString hash = ContentHash(pairModePath, mode, entries);
    const QString finalDir = modeDir.filePath(hash);
    r.modePath = QDir(finalDir).filePath(modeFileName);
    // This check needs no lock, because a folder gets its final name only once it is complete.
    if (QFileInfo::exists(r.modePath)) {
        r.ok = true;
        return r;
    }

    // Cleanup comes before taking the shared lock. flock treats the two descriptors as separate
    // holders, so if the shared lock were held first, the exclusive attempt on this mode would
    // fail and its leftovers would stay.
    RemoveAbandonedBuilds(root);
    // Held until Build returns, through the rename, so a concurrent RemoveAbandonedBuilds cannot
    // delete this work folder.
    const CBuildLock building(modeDir.path(), LOCK_SH);
    // Built aside and renamed into place, so a folder under its final name is always complete.
    const QString work = modeDir.filePath(kBuildPrefix + QUuid::createUuid().toString(QUuid::Id128));
    if (!QDir().mkpath(work)) {
        r.error = QStringLiteral("cannot create %1").arg(work);
        return r;
    }
    const QDir w(work);
    // Removes the work folder and clears modePath, so a failed build leaves nothing a caller could
    // use.
    auto fail = [&](const QString& why) {
        QDir(work).removeRecursively();
        r.modePath.clear();
        r.error = why;
        return r;
    };
    const CUserDixSources dix = MakeUserDixSources(mode, entries);
    if (!WriteFile(w.filePath("user.mono.dix"), dix.analyser) ||
        !WriteFile(w.filePath("user.bil.dix"), dix.bilingual) ||
        !WriteFile(w.filePath("user.gen.dix"), dix.generator))
        return fail(QStringLiteral("cannot write in %1").arg(work));

    const QString lc = QStringLiteral("lt-comp"), la = QStringLiteral("lt-append");
    const QString automorf = w.filePath(mode + ".automorf.bin"), autobil = w.filePath(mode + ".autobil.bin"),
                  autogen = w.filePath(mode + ".autogen.bin");
    QString error;
    // The three lt-comp runs compile the sources: analyser and bilingual left to right, the
    // generator right to left. Only if all succeed do the lt-append runs merge each pair
    // dictionary with its user binary into a mode-named file.
    if (!RunAll({{lc, {"lr", w.filePath("user.mono.dix"), w.filePath("user.mono.bin")}},
                 {lc, {"lr", w.filePath("user.bil.dix"), w.filePath("user.bil.bin")}},
                 {lc, {"rl", w.filePath("user.gen.dix"), w.filePath("user.gen.bin")}}},
                &error) ||
        !RunAll({{la, {files.analyser, w.filePath("user.mono.bin"), automorf}},
                 {la, {files.bilingual, w.filePath("user.bil.bin"), autobil}},
                 {la, {files.generator, w.filePath("user.gen.bin"), autogen}}},
                &error))
        return fail(error);

    // The pair's first line, with the three dictionary paths pointed at the final folder rather
    // than the work folder, because the work folder is renamed; other stages are unchanged.
    QString privateLine = line;
    if (!ReplaceArgument(privateLine, files.analyser, QDir(finalDir).filePath(mode + ".automorf.bin")) ||
        !ReplaceArgument(privateLine, files.bilingual, QDir(finalDir).filePath(mode + ".autobil.bin")) ||
        !ReplaceArgument(privateLine, files.generator, QDir(finalDir).filePath(mode + ".autogen.bin")))
        return fail(QStringLiteral("cannot rewrite the mode file %1").arg(pairModePath));
    // The private mode file holds only this one line.
    if (!WriteFile(w.filePath(modeFileName), privateLine.toUtf8() + '\n'))
        return fail(QStringLiteral("cannot write in %1").arg(work));

    // A failed rename, for example when the final folder already exists, drops our work folder.
    // The result is still ok when the existing folder holds the mode file.
    if (!QDir().rename(work, finalDir)) {
        // Another process built the same content first; its folder is as good as ours.
        QDir(work).removeRecursively();
        if (!QFileInfo::exists(r.modePath)) {
            r.modePath.clear();
            r.error = QStringLiteral("cannot create %1").arg(finalDir);
            return r;
        }
    }
    r.ok = true;
    // Also set when another process's folder ended up being used.
    r.rebuilt = true;
    return r;
}

} // namespace lingwin::mt
