#pragma once

#include <platform/RegistryTypes.h>

#include <QPushButton>

namespace lingwin {

// A push button showing one colour (a COLORREF, 0x00BBGGRR) as a swatch; a
// disabled one shows only its frame.
class CColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit CColorButton(QWidget* parent = nullptr) : QPushButton(parent) { setMinimumWidth(48); }

    DWORD Color() const { return m_cr; }
    void SetColor(DWORD cr) {
        m_cr = cr;
        update();
    }

    static QColor ToQColor(DWORD cr);
    static DWORD FromQColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DWORD m_cr = 0;
};

} // namespace lingwin
