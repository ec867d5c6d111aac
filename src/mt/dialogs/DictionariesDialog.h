#pragma once

#include <mt/EngineInterfaces.h>

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QTreeWidget;

namespace lingwin::mt::dialogs {

class CConfirmRow;
class CNameRow;

// The dictionaries of a direction: the pair's own (read-only) and the user
// dictionaries, which can be created, renamed, deleted and connected to the
// current template. "Открыть" hands the chosen dictionary back.
class CDictionariesDialog : public QDialog {
    Q_OBJECT
public:
    // The direction of a settings object.
    explicit CDictionariesDialog(ITranslationSettings& settings, QWidget* parent = nullptr);
    // Any installed direction, `directionId` chosen at first.
    CDictionariesDialog(IDirections& directions, std::int32_t directionId, QWidget* parent = nullptr);

    std::shared_ptr<IDictionary> Chosen() const { return m_chosen; }

private:
    void Build(bool withDirections);
    void DirectionChosen(int index);
    void Refill(const QString& select);
    QString SelectedName() const; // empty for the system dictionary or none
    bool SystemSelected() const;
    IUserDictionaries* Dictionaries() const;
    void UpdateControls();
    void Create();
    void Rename();
    void Delete();
    void Open();
    void ConnectToggled(bool connect);

    IDirections* m_pDirections = nullptr;
    std::shared_ptr<IKernel> m_kernel; // the chosen direction's, in the all-directions variant
    ITranslationSettings* m_pSettings = nullptr;
    std::shared_ptr<IDictionary> m_chosen;
    QComboBox* m_pDirection = nullptr;
    QTreeWidget* m_pList = nullptr;
    QCheckBox* m_pConnected = nullptr;
    QWidget* m_pCreate = nullptr;
    QWidget* m_pRename = nullptr;
    QWidget* m_pDelete = nullptr;
    QWidget* m_pOpen = nullptr;
    CNameRow* m_pNameRow = nullptr;
    CConfirmRow* m_pConfirm = nullptr;
    QLabel* m_pError = nullptr;
};

} // namespace lingwin::mt::dialogs
