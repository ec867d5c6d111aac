/*
 * Stores and checks the address pattern that a search opens, and fills it in from a direction's
 * mode and the user's text. The pattern lives in the database's meta table under one key. A
 * missing or empty row means the built-in default. CSearchComponent first asks the dialogs for the
 * search text and only then builds the address. CDictionaryEditor turns a dictionary number, or a
 * direction name when the number is 0, into a mode. It then hands that mode's user dictionaries to
 * the dialogs.
 */
#include "mt/SearchComponent.h"

#include "mt/LanguageNames.h"
#include "mt/UserDictionaries.h"

#include <QLocale>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

namespace lingwin::mt {

namespace {

// The meta-table key that both the reader and the writer of the pattern use.
const QString kSearchKey = QStringLiteral("search_address");

} // namespace

QString SearchAddressPattern(CEngineDatabase& db) {
    QSqlQuery q(db.Connection());
    q.prepare(QStringLiteral("SELECT value FROM meta WHERE key = ?"));
    q.addBindValue(kSearchKey);
    // A stored empty value counts as unset, so the default applies both when there is no row and
    // when the row is blank.
    if (q.exec() && q.next() && !q.value(0).toString().isEmpty())
        return q.value(0).toString();
    return QLatin1String(kDefaultSearchAddress);
}

HRESULT SetSearchAddressPattern(CEngineDatabase& db, const QString& pattern) {
    const QString p = pattern.trimmed();
    if (!p.isEmpty()) {
        const QUrl url(QString(p)
                           .replace(QLatin1String("{src}"), QLatin1String("xx"))
                           .replace(QLatin1String("{dst}"), QLatin1String("xx"))
                           .replace(QLatin1String("{text}"), QLatin1String("x")),
                       QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        // A pattern is refused unless it has "{text}", parses strictly, has a host and uses http
        // or https; the refused pattern is never written.
        if (!p.contains(QLatin1String("{text}")) || !url.isValid() || url.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return E_INVALIDARG;
    }
    const bool ok = db.WriteTransaction([&](QSqlDatabase& c) {
        QSqlQuery q(c);
        // An empty (or all-whitespace) pattern deletes the row, which brings the default back on
        // the next read.
        if (p.isEmpty()) {
            q.prepare(QStringLiteral("DELETE FROM meta WHERE key = ?"));
            q.addBindValue(kSearchKey);
        } else {
            q.prepare(QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)"));
            q.addBindValue(kSearchKey);
            q.addBindValue(p);
        }
        return q.exec();
    });
    // A failed write gives E_FAIL whichever of the two statements ran.
    return ok ? S_OK : E_FAIL;
}

QString TwoLetterLanguage(const QString& code) {
    // Only the part before the first underscore counts: "en_GB" gives "en" at once, "spa_US" goes
    // on with "spa".
    const QString base = code.section(QLatin1Char('_'), 0, 0);
    if (base.size() == 2)
        return base;
    const QLocale::Language lang = QLocale::codeToLanguage(base, QLocale::ISO639Part2 | QLocale::ISO639Part3);
    // A code that is not a known three-letter one comes back unchanged.
    if (lang == QLocale::AnyLanguage)
        return base;
    const QString two = QLocale::languageToCode(lang, QLocale::ISO639Part1);
    return two.isEmpty() ? base : two;
}

QString BuildSearchAddress(const QString& pattern, const QString& mode, const QString& text) {
    QString src, dst;
    // A mode that does not split into two languages stands for both, so "{src}" and "{dst}" get
    // the same code.
    if (!SplitModeName(mode, &src, &dst))
        src = dst = mode;
    QString address = pattern;
    address.replace(QLatin1String("{src}"), TwoLetterLanguage(src));
    address.replace(QLatin1String("{dst}"), TwoLetterLanguage(dst));
    // Only the text is percent-encoded ("a b" becomes "a%20b"); the language codes go in as they
    // are.
    address.replace(QLatin1String("{text}"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
    return address;
}

HRESULT CSearchComponent::Search(const QString& clientName, std::int32_t directionId,
                                 const QString& templateName, const QString& text, QString* address) {
    Q_UNUSED(clientName);
    Q_UNUSED(templateName);
    if (!address)
        return E_POINTER;
    // The address is cleared before any early return, so every failure and every cancel leaves it
    // empty.
    address->clear();
    const CDirectionCatalog& catalog = m_context->ScannedCatalog();
    const int index = catalog.IndexOfId(directionId);
    if (index < 0)
        return E_INVALIDARG;
    const CDirectionInfo& info = catalog.Directions()[size_t(index)];
    // Without dialogs there is no way to ask for the text, so the call gives E_NOTIMPL.
    IEngineDialogs* dialogs = m_context->Dialogs();
    if (!dialogs)
        return E_NOTIMPL;
    QString wanted = text;
    bool confirmed = false;
    const HRESULT hr = dialogs->AskSearchText(info.name, &wanted, &confirmed);
    if (FAILED(hr))
        return hr;
    // Runs of whitespace collapse to one space and the ends are trimmed; text that was only
    // whitespace becomes empty.
    wanted = wanted.simplified();
    // A cancelled dialog or empty text is not an error: S_OK with an empty address.
    if (!confirmed || wanted.isEmpty())
        return S_OK;
    *address = BuildSearchAddress(SearchAddressPattern(m_context->Database()), info.mode, wanted);
    return S_OK;
}

HRESULT CDictionaryEditor::OpenDictionary(long number, const QString& descriptorText) {
    QString mode, name;
    // Number 0 means that descriptorText names a direction. The loop keeps going after a match, so
    // the last direction with that name gives the mode, and the dictionary name stays empty.
    if (number == 0) {
        const CDirectionCatalog& catalog = m_context->ScannedCatalog();
        for (const CDirectionInfo& d : catalog.Directions()) {
            if (d.name == descriptorText)
                mode = d.mode;
        }
        if (mode.isEmpty())
            return E_INVALIDARG;
    } else if (!CUserDictionaryStore(m_context->Database()).FindNumber(number, &mode, &name)) {
        return E_INVALIDARG;
    }
    IEngineDialogs* dialogs = m_context->Dialogs();
    if (!dialogs)
        return E_NOTIMPL;
    // The dialog works on this direction's dictionaries, whatever direction
    // the program's kernels are on.
    CDirectionUserDictionaries direction(m_context, mode);
    // The last argument is true only when the dictionary was opened by direction name rather than
    // by number.
    return dialogs->OpenDictionary(direction.Dictionaries(), name, number == 0);
}

} // namespace lingwin::mt
