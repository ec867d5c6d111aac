#pragma once

#include "mt/EngineContext.h"
#include "mt/EngineDatabase.h"
#include "mt/EngineInterfaces.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace lingwin::mt {

// The font substitution table in the engine's database.
class CFontSubstitutions : public IFontSubstitutions {
public:
    explicit CFontSubstitutions(CEngineDatabase& db) : m_db(db) {}

    std::vector<CFontSubstitution> List() const override; // in the order of the families
    // E_INVALIDARG also for a name with quotes, semicolons, angle brackets or
    // line breaks: it goes into markup and style sheets as it is.
    HRESULT Set(const QString& family, const QString& substitute) override;
    HRESULT Remove(const QString& family) override; // S_FALSE when there is no such family

private:
    CEngineDatabase& m_db;
};

// Replaces the families of a translated HTML document (UTF-8): the `face` of
// <font>, the font-family lists of `style` attributes and of <style>
// elements. Each family of a list is compared without letter case and keeps
// its quotes; every other byte of the document stays as it was.
QByteArray ApplyFontSubstitutions(const QByteArray& html, const std::vector<CFontSubstitution>& table);

// Component "VeltaFontSubst": shows the table in the engine's dialog.
class CFontSubstComponent : public QObject, public IFontSubstitutionComponent {
    Q_OBJECT
public:
    explicit CFontSubstComponent(std::shared_ptr<CEngineContext> context)
        : m_context(std::move(context)), m_table(m_context->Database()) {}
    HRESULT Show() override;
    IFontSubstitutions& Table() { return m_table; }

private:
    std::shared_ptr<CEngineContext> m_context;
    CFontSubstitutions m_table;
};

} // namespace lingwin::mt
