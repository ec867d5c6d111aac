#include "browser/DeclaredLanguage.h"

#include <mt/LanguageNames.h>

#include <QRegularExpression>

namespace lingwin {

namespace {

// Two-letter codes of the languages the engine's pairs may name, with the
// three-letter codes those names use.
struct CCodePair {
    const char* two;
    const char* three;
};
constexpr CCodePair kCodes[] = {
    {"en", "eng"}, {"es", "spa"}, {"ru", "rus"}, {"uk", "ukr"}, {"be", "bel"}, {"de", "deu"}, {"fr", "fra"},
    {"it", "ita"}, {"pt", "por"}, {"ca", "cat"}, {"gl", "glg"}, {"eu", "eus"}, {"pl", "pol"}, {"cs", "ces"},
    {"sk", "slk"}, {"bg", "bul"}, {"sr", "srp"}, {"hr", "hrv"}, {"sl", "slv"}, {"nl", "nld"}, {"sv", "swe"},
    {"da", "dan"}, {"nb", "nob"}, {"nn", "nno"}, {"no", "nob"}, {"fi", "fin"}, {"et", "est"}, {"lv", "lav"},
    {"lt", "lit"}, {"ro", "ron"}, {"hu", "hun"}, {"el", "ell"}, {"tr", "tur"}, {"kk", "kaz"}, {"tt", "tat"},
    {"ar", "ara"}, {"he", "heb"}, {"zh", "zho"}, {"ja", "jpn"}, {"ko", "kor"}, {"oc", "oci"}, {"cy", "cym"},
    {"ga", "gle"}, {"br", "bre"}, {"is", "isl"}, {"mt", "mlt"}, {"mk", "mkd"}, {"af", "afr"}, {"id", "ind"},
    {"ms", "msa"}, {"hi", "hin"}, {"ur", "urd"},
};

// Bibliographic codes some pages use, with the ones direction names use.
constexpr CCodePair kAlternatives[] = {{"ger", "deu"}, {"fre", "fra"}, {"cze", "ces"}, {"slo", "slk"},
                                       {"dut", "nld"}, {"rum", "ron"}, {"gre", "ell"}, {"baq", "eus"},
                                       {"chi", "zho"}, {"wel", "cym"}, {"ice", "isl"}, {"mac", "mkd"}};

QString SourceName(const QString& directionName) {
    // A variant ("Английский (US)") is still the language.
    return directionName.section(QLatin1String(" - "), 0, 0).section(QLatin1String(" ("), 0, 0).trimmed();
}

} // namespace

QString CDeclaredLanguage::Code(const QString& declared) {
    // A header may list several languages: the first one is the page's.
    const QString first = declared.section(QLatin1Char(','), 0, 0).trimmed().toLower();
    const QString primary = first.section(QRegularExpression(QStringLiteral("[-_]")), 0, 0);
    static const QRegularExpression letters(QStringLiteral("^[a-z]{2,3}$"));
    if (!letters.match(primary).hasMatch() || primary == QLatin1String("und") || primary == QLatin1String("mul") ||
        primary == QLatin1String("zxx"))
        return {};
    if (primary.size() == 2) {
        for (const CCodePair& c : kCodes)
            if (primary == QLatin1String(c.two))
                return QLatin1String(c.three);
        return primary; // a real language the engine has no name for
    }
    for (const CCodePair& c : kAlternatives)
        if (primary == QLatin1String(c.two))
            return QLatin1String(c.three);
    return primary;
}

QString CDeclaredLanguage::Name(const QString& code) {
    return mt::LanguageDisplayName(code).toLower();
}

bool CDeclaredLanguage::Fits(const QString& directionName, const QString& code) {
    if (code.isEmpty())
        return true; // nothing declared: nothing to say
    return SourceName(directionName).compare(mt::LanguageDisplayName(code), Qt::CaseInsensitive) == 0;
}

std::vector<int> CDeclaredLanguage::Order(const QStringList& directionNames, const QString& code) {
    std::vector<int> order;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < directionNames.size(); ++i)
            if (Fits(directionNames[i], code) == (pass == 0))
                order.push_back(i);
    return order;
}

} // namespace lingwin
