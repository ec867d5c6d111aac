#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QPushButton;

namespace lingwin {

class CRegistry;

// "Открытие страницы": an address or a file to open in the source pane. The
// typed addresses are offered (sorted) but never written back; OK stays
// disabled while the box is empty.
class COpenPageDialog : public QDialog {
    Q_OBJECT
public:
    // Asks for an HTML file to open; empty when cancelled.
    using FileChooser = std::function<QString(QWidget* parent)>;

    explicit COpenPageDialog(CRegistry& registry, QWidget* parent = nullptr);

    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // What was entered, exactly as typed.
    QString Address() const;

    QComboBox* AddressBox() const { return m_pAddress; }
    QPushButton* OkButton() const { return m_pOk; }

private:
    void UpdateOk();
    void Browse();

    FileChooser m_chooseFile;
    QComboBox* m_pAddress = nullptr;
    QPushButton* m_pOk = nullptr;
};

} // namespace lingwin
