#pragma once

#include "mt/EngineContext.h"
#include "mt/EngineDatabase.h"
#include "mt/EngineInterfaces.h"

#include <memory>

namespace lingwin::mt {

// The address a search opens: "{src}" and "{dst}" are the two-letter codes of
// the direction's languages, "{text}" the search text, percent-encoded.
inline constexpr const char* kDefaultSearchAddress = "https://{src}.wikipedia.org/w/index.php?search={text}";

// Kept in the engine's database, the default until set.
QString SearchAddressPattern(CEngineDatabase& db);
// E_INVALIDARG unless it is an http(s) address with "{text}"; empty restores the default.
HRESULT SetSearchAddressPattern(CEngineDatabase& db, const QString& pattern);
// "en" for "eng", "es" for "spa_US"; the code itself when it has no two-letter form.
QString TwoLetterLanguage(const QString& code);
QString BuildSearchAddress(const QString& pattern, const QString& mode, const QString& text);

// Component "VeltaSearch".
class CSearchComponent : public QObject, public ISearchComponent {
    Q_OBJECT
public:
    explicit CSearchComponent(std::shared_ptr<CEngineContext> context) : m_context(std::move(context)) {}
    HRESULT Search(const QString& clientName, std::int32_t directionId, const QString& templateName,
                   const QString& text, QString* address) override;

private:
    std::shared_ptr<CEngineContext> m_context;
};

// Component "VeltaDictEditor": opens a dictionary by the number a dictionary
// dialog handed back, in whatever direction it belongs to.
class CDictionaryEditor : public QObject, public IDictionaryEditor {
    Q_OBJECT
public:
    explicit CDictionaryEditor(std::shared_ptr<CEngineContext> context) : m_context(std::move(context)) {}
    HRESULT OpenDictionary(long number, const QString& descriptorText) override;

private:
    std::shared_ptr<CEngineContext> m_context;
};

} // namespace lingwin::mt
