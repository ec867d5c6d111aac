#pragma once

#include "mt/EngineInterfaces.h"

namespace lingwin::mt {

// The engine's dialogs, supplied by the window side of the program. Without
// them the engine's dialog operations report E_NOTIMPL ("not available").
class IEngineDialogs {
public:
    virtual ~IEngineDialogs() = default;
    virtual HRESULT ShowReservedWords(ITranslationSettings& settings) = 0;
    virtual HRESULT ShowUnknownWords(ITranslationSettings& settings) = 0;
    virtual HRESULT EditTemplates(ITranslationSettings& settings) = 0;
    virtual HRESULT ShowDictionaries(ITranslationSettings& settings, long flags,
                                     std::shared_ptr<IDictionary>* dictionary) = 0;
    virtual HRESULT ShowDirectionDictionaries(IDirections& directions, long flags, std::int32_t directionId,
                                              std::shared_ptr<IDictionary>* dictionary) = 0;
    virtual HRESULT ShowEntry(ITranslationSettings& settings, const QString& word) = 0;
    virtual HRESULT ReserveWord(ITranslationSettings& settings, const QString& word) = 0;
    virtual HRESULT SelectTemplate(ITranslationSettings& settings, bool* confirmed) = 0;
    virtual HRESULT ShowDirectionDialog(IKernel& kernel, bool* confirmed) = 0;
    virtual HRESULT About() = 0;

    // The editor of one user dictionary of a direction (read-only shows the entries only).
    virtual HRESULT OpenDictionary(IUserDictionaries& dictionaries, const QString& name, bool readOnly) {
        (void)dictionaries, (void)name, (void)readOnly;
        return E_NOTIMPL;
    }
    virtual HRESULT ShowFontSubstitution(IFontSubstitutions& table) {
        (void)table;
        return E_NOTIMPL;
    }
    // The search text, pre-filled with `text`; *confirmed false when cancelled.
    virtual HRESULT AskSearchText(const QString& directionName, QString* text, bool* confirmed) {
        (void)directionName, (void)text, (void)confirmed;
        return E_NOTIMPL;
    }
    // The name for SaveAsTemplate; *confirmed false when cancelled.
    virtual HRESULT AskTemplateName(ITranslationSettings& settings, QString* name, bool* confirmed) {
        (void)settings, (void)name, (void)confirmed;
        return E_NOTIMPL;
    }
};

} // namespace lingwin::mt
