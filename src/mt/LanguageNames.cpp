/*
 * Turns language codes and "source-target" mode names into display names from a fixed table, and
 * tells whether a language is written in Cyrillic. Every lookup cuts a code's variant at the first
 * "_", and display names show that variant again in brackets. SplitModeName parses mode names;
 * DirectionDisplayName returns the mode name unchanged when it is not a pair.
 */
#include "mt/LanguageNames.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace lingwin::mt {

namespace {

// Everything before the first "_", such as "spa" from "spa_US"; the whole code when it has no "_".
QString BaseCode(const QString& code) {
    const qsizetype cut = code.indexOf(QLatin1Char('_'));
    return cut < 0 ? code : code.left(cut);
}

// Built on the first call and shared afterwards; its keys are base codes only.
const QHash<QString, QString>& Names() {
    static const QHash<QString, QString> names = {
        {"eng", "Английский"},
        {"spa", "Испанский"},
        {"rus", "Русский"},
        {"ukr", "Украинский"},
        {"bel", "Белорусский"},
        {"bul", "Болгарский"},
        {"mkd", "Македонский"},
        {"srp", "Сербский"},
        {"hbs", "Сербохорватский"},
        {"fra", "Французский"},
        {"deu", "Немецкий"},
        {"ita", "Итальянский"},
        {"por", "Португальский"},
        {"cat", "Каталанский"},
        {"glg", "Галисийский"},
        {"eus", "Баскский"},
        {"nld", "Нидерландский"},
        {"pol", "Польский"},
        {"ces", "Чешский"},
        {"slk", "Словацкий"},
        {"slv", "Словенский"},
        {"hrv", "Хорватский"},
        {"ron", "Румынский"},
        {"swe", "Шведский"},
        {"dan", "Датский"},
        {"nob", "Норвежский (букмол)"},
        {"nno", "Норвежский (нюнорск)"},
        {"isl", "Исландский"},
        {"fin", "Финский"},
        {"est", "Эстонский"},
        {"lav", "Латышский"},
        {"lit", "Литовский"},
        {"kaz", "Казахский"},
        {"tat", "Татарский"},
        {"bak", "Башкирский"},
        {"kir", "Киргизский"},
        {"tur", "Турецкий"},
        {"aze", "Азербайджанский"},
        {"uzb", "Узбекский"},
        {"chv", "Чувашский"},
        {"sah", "Якутский"},
        {"tyv", "Тувинский"},
        {"ara", "Арабский"},
        {"heb", "Иврит"},
        {"mlt", "Мальтийский"},
        {"gle", "Ирландский"},
        {"cym", "Валлийский"},
        {"bre", "Бретонский"},
        {"oci", "Окситанский"},
        {"arg", "Арагонский"},
        {"ast", "Астурийский"},
        {"epo", "Эсперанто"},
        {"ell", "Греческий"},
        {"hin", "Хинди"},
        {"urd", "Урду"},
        {"ind", "Индонезийский"},
        {"msa", "Малайский"},
        {"sme", "Северносаамский"},
        {"kmr", "Курманджи"},
    };
    return names;
}

} // namespace

QString LanguageDisplayName(const QString& code) {
    const QString base = BaseCode(code);
    const auto it = Names().constFind(base);
    // An unknown base code is shown as itself, so "xyz_A" gives "xyz (A)".
    const QString name = it == Names().constEnd() ? base : *it;
    // Equal sizes mean there was no "_". Otherwise the suffix after it is appended, so "spa_US"
    // gives the table's name for spa followed by " (US)".
    if (base.size() == code.size())
        return name;
    return name + QStringLiteral(" (") + code.mid(base.size() + 1) + QLatin1Char(')');
}

// Only the base code is checked, so "srp_Latn" counts as Cyrillic too.
bool IsCyrillicLanguage(const QString& code) {
    static const QSet<QString> cyrillic = {"rus", "ukr", "bel", "bul", "mkd", "srp", "kaz", "kir",
                                           "tat", "bak", "chv", "sah", "tyv", "khk", "bua", "kum",
                                           "krc", "nog", "udm", "kom", "mhr", "myv", "mdf", "oss",
                                           "abk", "alt", "kjh", "tgk", "rue", "che", "ava", "lez"};
    return cyrillic.contains(BaseCode(code));
}

bool SplitModeName(const QString& modeName, QString* source, QString* target) {
    // Each side is two or three lower-case letters with an optional "_" and alphanumeric variant.
    // "eng-spa-cat" and "en-US" do not match.
    static const QRegularExpression re(
        QStringLiteral("^([a-z]{2,3}(?:_[A-Za-z0-9]+)?)-([a-z]{2,3}(?:_[A-Za-z0-9]+)?)$"));
    const auto m = re.match(modeName);
    if (!m.hasMatch())
        return false;
    // Either output pointer may be null when the caller needs only one side.
    if (source)
        *source = m.captured(1);
    if (target)
        *target = m.captured(2);
    return true;
}

QString DirectionDisplayName(const QString& modeName) {
    QString src, dst;
    if (!SplitModeName(modeName, &src, &dst))
        return modeName;
    return LanguageDisplayName(src) + QStringLiteral(" - ") + LanguageDisplayName(dst);
}

} // namespace lingwin::mt
