#include "browser/CompletionRules.h"

namespace lingwin {

namespace {

constexpr QChar kSlash = QLatin1Char('/');

bool IsStop(QChar c) {
    return c == QLatin1Char('\\') || c == kSlash || c == QLatin1Char('?') || c == QLatin1Char('#');
}

} // namespace

CCompletionRules::CCompletionRules(const QString& homeHost)
    : m_schemes({QStringLiteral("http://"), QStringLiteral("file://"), QStringLiteral("res://"),
                 QStringLiteral("about:blank")}) {
    if (!homeHost.isEmpty())
        m_hosts.Add(homeHost);
}

bool CCompletionRules::LookUp(const CCompletionList& list, const QString& text, QString& rest) {
    if (text.isEmpty() || text.size() >= list.Longest())
        return false;
    return list.FindPrefix(text, &rest) >= 0;
}

CCompletionRules::CStripped CCompletionRules::StripScheme(const QString& text) const {
    CStripped result{text, -1};
    const qsizetype k = text.indexOf(kSlash);
    if (k < 0 || k >= m_schemes.Longest())
        return result;
    qsizetype restFrom = -1;
    qsizetype scheme = -1;
    if (k == 0) {
        restFrom = 0;
    } else if (k > 1) {
        // "http:" names the entry "http://" only when the entry goes on with "/".
        const qsizetype at = m_schemes.FindPrefix(text.left(k));
        if (at >= 0 && m_schemes.At(at).size() > k && m_schemes.At(at).at(k) == kSlash) {
            restFrom = k;
            scheme = at;
        }
    }
    if (restFrom < 0)
        return result;
    qsizetype from = restFrom;
    while (from < text.size() && text.at(from) == kSlash)
        ++from;
    return {text.mid(from), scheme};
}

QString CCompletionRules::Completion(const QString& text, const QStringList& typedUrls) const {
    if (text.isEmpty())
        return {};

    // A scheme being typed.
    QString rest;
    if (LookUp(m_schemes, text, rest))
        return rest; // empty when the text is a whole scheme already

    const CStripped typed = StripScheme(text);
    const QString& s = typed.strRest;
    if (s.isEmpty() || IsStop(s.back()))
        return {};

    // A typed address, offered up to its next folder unless a query or a
    // fragment is being typed, where folders mean nothing.
    const bool wholeTail = s.contains(QLatin1Char('?')) || s.contains(QLatin1Char('#'));
    for (const QString& url : typedUrls) {
        const CStripped item = StripScheme(url);
        if (typed.nScheme >= 0 && item.nScheme != typed.nScheme)
            continue;
        if (item.strRest.size() <= s.size() || !item.strRest.startsWith(s, Qt::CaseInsensitive))
            continue;
        QString tail = item.strRest.mid(s.size());
        if (!wholeTail) {
            qsizetype cut = -1;
            for (qsizetype i = 0; i < tail.size() && cut < 0; ++i)
                if (tail.at(i) == kSlash || tail.at(i) == QLatin1Char('\\'))
                    cut = i;
            if (cut >= 0)
                tail.truncate(cut + 1);
        }
        return tail;
    }

    // The home host, for plain or web addresses only.
    if (typed.nScheme >= 0 &&
        m_schemes.At(typed.nScheme).compare(QLatin1String("http://"), Qt::CaseInsensitive) != 0)
        return {};
    if (LookUp(m_hosts, s, rest))
        return rest;
    return {};
}

} // namespace lingwin
