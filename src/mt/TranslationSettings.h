#pragma once

#include "mt/EngineContext.h"
#include "mt/EngineData.h"
#include "mt/EngineInterfaces.h"
#include "mt/UserDictionaries.h"

namespace lingwin::mt {

struct CKernelState;

// The kernel's translation settings: template, access level, reserved and
// unknown words of the current direction.
class CTranslationSettings : public ITranslationSettings,
                             public IUserDictionaryHost,
                             public ITemplateObserver {
public:
    explicit CTranslationSettings(std::shared_ptr<CKernelState> kernel);
    ~CTranslationSettings() override;
    CTranslationSettings(const CTranslationSettings&) = delete;
    CTranslationSettings& operator=(const CTranslationSettings&) = delete;

    QString GetDirectionName() const override;
    QString GetTemplate() const override { return m_strTemplate; }
    HRESULT SetTemplate(const QString& name) override;
    HRESULT SetAccessLevel(long level) override;
    long GetAccessLevel() const override { return m_nAccessLevel; }
    std::shared_ptr<ITemplateList> GetTemplates() const override;
    std::shared_ptr<IUnknownWords> GetUnknownWords() const override { return m_unknown; }
    short GetUserDictionaryCount() const override;
    IUserDictionaries* GetUserDictionaries() override;

    QStringList GetReservedWords() const override;
    HRESULT AddReservedWord(const QString& word) override;
    HRESULT RemoveReservedWord(const QString& word) override;

    HRESULT ShowReservedWords() override;
    HRESULT ShowUnknownWords() override;
    HRESULT EditTemplates() override;
    HRESULT ShowDictionaries(long flags, std::shared_ptr<IDictionary>* dictionary) override;
    HRESULT ShowEntry(const QString& word) override;
    HRESULT ReserveWord(const QString& word) override;
    HRESULT SelectTemplate(bool* confirmed) override;

    HRESULT CreateTemplate(const QString& name, const QStringList& dictionaries) override;
    HRESULT RenameTemplate(const QString& from, const QString& to) override;
    HRESULT DeleteTemplate(const QString& name) override;

    // For the translators and the user dictionaries.
    QString ModeName() const override;
    QString PairModePath() const override; // the installed pair's mode file
    QString CurrentTemplate() const override { return m_strTemplate; }
    // The mode file to translate with now, rebuilding the user dictionaries'
    // copy of the pair when their entries changed.
    QString ModePath();
    QStringList ConnectedDictionaries() const override; // of the current template
    std::shared_ptr<CUnknownWords> UnknownWords() const { return m_unknown; }
    CEngineContext& Context() override { return m_context; }
    // The kernel changed direction: its first template applies.
    void DirectionChanged();

    void AdjustToTemplateChange(const CTemplateChange& change) override;
    void TemplateChanged(const CTemplateChange&) override {}

private:
    std::shared_ptr<CKernelState> m_kernel;
    CEngineContext& m_context; // kept alive through m_kernel
    CEngineData m_data;
    QString m_strTemplate;
    long m_nAccessLevel = 0;
    std::shared_ptr<CUnknownWords> m_unknown;
    std::unique_ptr<CUserDictionaries> m_userDictionaries;
};

} // namespace lingwin::mt
