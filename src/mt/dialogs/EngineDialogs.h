#pragma once

#include <mt/EngineDialogs.h>

#include <functional>

class QWidget;

namespace lingwin::mt::dialogs {

// The engine's dialogs in Qt Widgets, installed into the engine with
// CEngineContext::SetDialogs. Every dialog is modal over the window the
// `parent` function gives at the time it opens (none when it gives null).
class CEngineDialogs : public IEngineDialogs {
public:
    explicit CEngineDialogs(std::function<QWidget*()> parent);

    // The installed directions count for the About box; left out when unset.
    void SetDirectionCount(std::function<int()> count) { m_directionCount = std::move(count); }

    HRESULT ShowReservedWords(ITranslationSettings& settings) override;
    HRESULT ShowUnknownWords(ITranslationSettings& settings) override;
    HRESULT EditTemplates(ITranslationSettings& settings) override;
    HRESULT ShowDictionaries(ITranslationSettings& settings, long flags,
                             std::shared_ptr<IDictionary>* dictionary) override;
    HRESULT ShowDirectionDictionaries(IDirections& directions, long flags, std::int32_t directionId,
                                      std::shared_ptr<IDictionary>* dictionary) override;
    HRESULT ShowEntry(ITranslationSettings& settings, const QString& word) override;
    HRESULT ReserveWord(ITranslationSettings& settings, const QString& word) override;
    HRESULT SelectTemplate(ITranslationSettings& settings, bool* confirmed) override;
    HRESULT ShowDirectionDialog(IKernel& kernel, bool* confirmed) override;
    HRESULT About() override;
    HRESULT OpenDictionary(IUserDictionaries& dictionaries, const QString& name, bool readOnly) override;
    HRESULT ShowFontSubstitution(IFontSubstitutions& table) override;
    HRESULT AskSearchText(const QString& directionName, QString* text, bool* confirmed) override;
    HRESULT AskTemplateName(ITranslationSettings& settings, QString* name, bool* confirmed) override;

private:
    QWidget* Parent() const;

    std::function<QWidget*()> m_parent;
    std::function<int()> m_directionCount;
};

} // namespace lingwin::mt::dialogs
