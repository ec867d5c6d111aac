/*
 * Fills in the inflected forms of a user entry from the pair's paradigm indexes. InflectEntry does
 * the translation side first, takes an aspect tag (impf or perf) from its first form and hands it
 * to the source side as a preferred tag. InflectSide either inflects like the word the user named
 * or, where proposing is allowed, lets the index propose a lexeme. On success each side that got a
 * like word has its form lines replaced, and a noun takes the like word's gender; on failure the
 * entry is left as it was. NeedsParadigms tests the same conditions to tell whether an index is
 * consulted at all.
 */
#include "mt/UserEntryInflection.h"

#include "mt/UserDictionaryBuild.h"

namespace lingwin::mt {

namespace {

QString PosName(const QString& pos) {
    static const QHash<QString, QString> kNames = {{"n", QStringLiteral("существительное")},
                                                   {"np", QStringLiteral("имя собственное")},
                                                   {"vblex", QStringLiteral("глагол")},
                                                   {"adj", QStringLiteral("прилагательное")},
                                                   {"adv", QStringLiteral("наречие")}};
    // An unknown part of speech is shown as its tag in guillemets.
    return kNames.value(pos, QStringLiteral("«%1»").arg(pos));
}

QString GenderTag(const QString& gender) {
    // Entries store neuter as "n", lexemes tag it "nt"; m, f and mf pass through unchanged.
    return gender == QLatin1String("n") ? QStringLiteral("nt") : gender;
}

// The entry's gender, as the user dictionaries store it, of a lexeme.
QString GenderOf(const CLexeme& l) {
    // The first gender tag among the lexical tags wins, with "nt" mapped back to "n".
    for (const QString& t : l.lexical) {
        if (t == QLatin1String("nt"))
            return QStringLiteral("n");
        if (t == QLatin1String("m") || t == QLatin1String("f") || t == QLatin1String("mf"))
            return t;
    }
    return {};
}

// Counts matching trailing characters, ignoring case: "gato" and "Pato" give 3.
qsizetype CommonEnding(const QString& a, const QString& b) {
    const QString x = a.toCaseFolded(), y = b.toCaseFolded();
    qsizetype n = 0;
    while (n < x.size() && n < y.size() && x[x.size() - 1 - n] == y[y.size() - 1 - n])
        ++n;
    return n;
}

bool HasFormsOfSide(const CUserEntry& e, const QString& side) {
    // A form line starts with its side code, "s" or "t", before the first tab.
    for (const QString& line : e.forms) {
        if (line.section(QLatin1Char('\t'), 0, 0) == side)
            return true;
    }
    return false;
}

// One side; false with the reason when the like word does not do.
// `prefer`: a tag a proposed lexeme should carry when one does (the other
// side's aspect).
bool InflectSide(const CUserEntry& e, bool sourceSide, const CParadigmIndex* index, const QString& indexError,
                 bool propose, const QString& prefer, CSideInflection* out, QString* reason) {
    const QString lemma = sourceSide ? e.source : e.target;
    const QString like = (sourceSide ? e.likeSource : e.likeTarget).trimmed();
    const QString field = sourceSide ? LikeSourceField() : LikeTargetField();
    *out = {};
    // Without a like word nothing fails: forms are only proposed when proposing is allowed, the
    // index was read and the word is not an adverb; otherwise `out` stays empty and the side keeps
    // its own forms.
    if (like.isEmpty()) {
        if (!propose || !index || e.pos == QLatin1String("adv"))
            return true;
        const CLexeme* l = index->Propose(lemma, e.pos, e.gender);
        // A lexeme of the entry's gender is tried first, then one of any gender.
        if (!l && !e.gender.isEmpty())
            l = index->Propose(lemma, e.pos, {});
        // The ending decides; the preferred tag only between equal endings.
        if (l && !prefer.isEmpty()) {
            const CLexeme* p = index->Propose(lemma, e.pos, prefer);
            // Ties go to the lexeme with the preferred tag: endings of 3 and 3 choose it, 2
            // against 3 keep the first.
            if (p && CommonEnding(p->lemma, lemma) >= CommonEnding(l->lemma, lemma))
                l = p;
        }
        // A proposed lexeme that cannot inflect the lemma leaves the side without a like word,
        // without an error.
        if (l && index->Inflect(*l, lemma, &out->forms)) {
            out->like = l->lemma;
            out->proposed = true;
        }
        return true;
    }
    // A named like word needs the index, so its absence is an error quoting why the index is
    // missing.
    if (!index) {
        *reason = QStringLiteral("%1: словарь пары не прочитан (%2)").arg(field, indexError);
        return false;
    }
    std::vector<const CLexeme*> found = index->Find(like, e.pos);
    // Tells a word of another part of speech apart from a word the pair does not have.
    if (found.empty()) {
        const std::vector<const CLexeme*> any = index->Find(like, {});
        if (!any.empty()) {
            *reason = QStringLiteral("%1: «%2» в словаре пары — %3, а не %4")
                          .arg(field, like, PosName(any.front()->Pos()), PosName(e.pos));
            return false;
        }
        *reason = QStringLiteral("%1: слова «%2» нет в словаре пары").arg(field, like);
        return false;
    }
    // Homonyms of other genders: the entry's own first, then the fullest paradigm.
    const QString want = GenderTag(e.gender);
    // The sort is stable, so equal lexemes keep the index's order.
    std::stable_sort(found.begin(), found.end(), [&](const CLexeme* a, const CLexeme* b) {
        const bool ga = !want.isEmpty() && a->lexical.contains(want), gb = !want.isEmpty() && b->lexical.contains(want);
        if (ga != gb)
            return ga;
        return index->ParadigmOf(*a).endings.size() > index->ParadigmOf(*b).endings.size();
    });
    const CLexeme* l = found.front();
    // Inflect fails when the lemma lacks the paradigm's lemma ending, which the reason quotes.
    if (!index->Inflect(*l, lemma, &out->forms)) {
        *reason = QStringLiteral("%1: «%2» не оканчивается на «%3», как «%4»")
                      .arg(field, lemma, index->ParadigmOf(*l).lemmaEnding, l->lemma);
        return false;
    }
    out->like = l->lemma;
    return true;
}

} // namespace

QString LikeSourceField() {
    return QStringLiteral("Изменяется как (слово)");
}

QString LikeTargetField() {
    return QStringLiteral("Изменяется как (перевод)");
}

bool HasFormRules(const QString& lang) {
    // Only the part before an underscore counts: "eng_US" is eng.
    const QString base = lang.section(QLatin1Char('_'), 0, 0);
    return base == QLatin1String("eng") || base == QLatin1String("spa");
}

bool NeedsParadigms(const CUserEntry& e, const QString& mode, bool proposeAll, bool sourceSide) {
    // A named like word always needs the index, even for an adverb; otherwise this is the test
    // InflectEntry uses for proposing.
    if (!(sourceSide ? e.likeSource : e.likeTarget).trimmed().isEmpty())
        return true;
    if (e.pos == QLatin1String("adv"))
        return false;
    return !HasFormsOfSide(e, sourceSide ? QStringLiteral("s") : QStringLiteral("t")) &&
           (proposeAll || !HasFormRules(sourceSide ? SourceLanguage(mode) : TargetLanguage(mode)));
}

bool InflectEntry(CUserEntry& entry, const QString& mode, const CPairParadigms& paradigms, bool proposeAll,
                  QString* reason, CSideInflection* source, CSideInflection* target) {
    CSideInflection s, t;
    const QString src = SourceLanguage(mode), tgt = TargetLanguage(mode);
    QString why;
    auto proposeFor = [&](const QString& lang, const QString& side) {
        // Proposing is allowed only on a side without explicit forms, and only with `proposeAll`
        // or for a language without form rules.
        return !HasFormsOfSide(entry, side) && (proposeAll || !HasFormRules(lang));
    };
    // The translation first: a verb proposed for the source word takes its aspect.
    QString aspect;
    const bool targetDone =
        InflectSide(entry, false, paradigms.target.get(), paradigms.error, proposeFor(tgt, "t"), {}, &t, &why);
    if (targetDone && !t.forms.empty()) {
        // Of the first form's lexical tags, the last impf or perf found is used.
        for (const QString& tag : LexicalTags(t.forms.front().tags)) {
            if (tag == QLatin1String("impf") || tag == QLatin1String("perf"))
                aspect = tag;
        }
    }
    // The source side is only tried when the target side succeeded; `why` holds the reason of
    // whichever side failed.
    if (!targetDone ||
        !InflectSide(entry, true, paradigms.source.get(), paradigms.error, proposeFor(src, "s"), aspect, &s, &why)) {
        if (reason)
            *reason = why;
        return false;
    }
    // All changes are collected in a copy and written to `entry` in one step at the end.
    CUserEntry e = entry;
    auto apply = [&](const CSideInflection& side, const QString& code, QString& like) {
        // The like field is always set, so it is cleared for a side without a like word, while
        // that side's explicit forms stay.
        like = side.like;
        if (side.like.isEmpty())
            return;
        e.forms.removeIf([&](const QString& line) { return line.section(QLatin1Char('\t'), 0, 0) == code; });
        for (const CWordForm& f : side.forms)
            e.forms << code + QLatin1Char('\t') + f.surface + QLatin1Char('\t') + f.tags.join(QLatin1Char('.'));
    };
    apply(s, QStringLiteral("s"), e.likeSource);
    apply(t, QStringLiteral("t"), e.likeTarget);
    // A noun's gender is that of the word it inflects like: the translation's
    // where the target language has genders, else the source word's.
    auto genderOf = [&](const CParadigmIndex* index, const QString& like) {
        if (!index || like.isEmpty())
            return QString();
        const QString want = GenderTag(e.gender);
        const CLexeme* chosen = nullptr;
        for (const CLexeme* l : index->Find(like, e.pos)) {
            // The first lexeme is taken, then replaced by any later one carrying the wanted
            // gender, so the last such one wins.
            if (!chosen || (!want.isEmpty() && l->lexical.contains(want)))
                chosen = l;
        }
        return chosen ? GenderOf(*chosen) : QString();
    };
    // Only nouns and proper nouns take a gender from their like word.
    if (e.pos == QLatin1String("n") || e.pos == QLatin1String("np")) {
        QString g = genderOf(paradigms.target.get(), t.like);
        if (g.isEmpty())
            g = genderOf(paradigms.source.get(), s.like);
        if (!g.isEmpty())
            e.gender = g;
    }
    entry = e;
    if (source)
        *source = s;
    if (target)
        *target = t;
    return true;
}

} // namespace lingwin::mt
