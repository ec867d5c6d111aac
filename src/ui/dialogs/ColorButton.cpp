/*
 * Converts between a DWORD colour (red in the low byte, blue in bits 16–23, top byte ignored) and
 * QColor. It also paints the current colour as a framed swatch inset 5 pixels over the normal
 * button face.
 */
#include "ui/dialogs/ColorButton.h"

#include <QPainter>

namespace lingwin {

QColor CColorButton::ToQColor(DWORD cr) {
    return QColor(int(cr & 0xFF), int((cr >> 8) & 0xFF), int((cr >> 16) & 0xFF));
}

DWORD CColorButton::FromQColor(const QColor& color) {
    return DWORD(color.red()) | (DWORD(color.green()) << 8) | (DWORD(color.blue()) << 16);
}

void CColorButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!isEnabled())
        return;
    QPainter painter(this);
    QRect swatch = rect().adjusted(5, 5, -5, -5);
    if (isDown())
        swatch.translate(1, 1);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.setBrush(ToQColor(m_cr));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

} // namespace lingwin
