/*
 * Builds the main window's status bar from a status-bar model. The constructor makes one label per
 * model pane: the message pane stretches to fill the free space, and every other pane is added as
 * a permanent widget on the right. Refresh reads each pane's text and icon name from the model,
 * paints icons by name with DrawnIcon, and sizes each label using the model's width rule measured
 * in the bar's font. A mouse press on any pane label is caught by the bar's event filter and
 * reported with the pane's index and the screen point. Refresh has to run again after the model
 * changes; the constructor runs it once.
 */
#include "ui/StatusBar.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lingwin {

namespace {

// The message pane: takes what room the bar has left and shortens its text
// to fit, so that no status text ever widens the window.
class CElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    // A width hint of zero lets the layout give this label only the room the permanent panes
    // leave. The height still comes from QLabel, so the bar keeps a line's height.
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // Paints the text itself, elided in the middle to the contents width, so a long address keeps
    // its start and its end with an ellipsis between them.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = contentsRect();
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width()));
    }
};

} // namespace

QPixmap DrawnIcon(const QString& name, int size) {
    // The pixmap is made at twice its logical size and tagged with that ratio, so a 16-point icon
    // is 32×32 pixels. Drawing coordinates below stay in logical points.
    const qreal dpr = 2.0; // crisp on high-density screens too
    QPixmap pixmap(int(size * dpr), int(size * dpr));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // There is one point of margin on each side: for size 16, r runs from 1 to 15 and c is (8, 8).
    const QRectF r(1, 1, size - 2, size - 2);
    const QPointF c = r.center();
    if (name == QLatin1String("status-online") || name == QLatin1String("status-offline")) {
        // A plug: connected green, or pulled apart in grey with a red bar.
        const bool online = name.endsWith(QLatin1String("online"));
        p.setPen(QPen(online ? QColor(0x2e, 0x7d, 0x32) : QColor(0x75, 0x75, 0x75), 1.6));
        // When online, the wire halves stop one point from the centre; when offline, three. The
        // second plug half also moves right by two, leaving a visible gap.
        p.drawLine(QPointF(r.left() + 2, c.y()), QPointF(c.x() - (online ? 1 : 3), c.y()));
        p.drawLine(QPointF(c.x() + (online ? 1 : 3), c.y()), QPointF(r.right() - 2, c.y()));
        p.setBrush(online ? QColor(0x66, 0xbb, 0x6a) : QColor(0xbd, 0xbd, 0xbd));
        p.drawRoundedRect(QRectF(c.x() - 4, c.y() - 4, 4, 8), 1, 1);
        p.drawRoundedRect(QRectF(c.x() + (online ? 0 : 2), c.y() - 4, 4, 8), 1, 1);
        if (!online) {
            p.setPen(QPen(QColor(0xc6, 0x28, 0x28), 1.8));
            p.drawLine(r.topRight() + QPointF(-2, 2), r.bottomLeft() + QPointF(2, -2));
        }
    } else if (name == QLatin1String("status-translating")) {
        // Two speech bubbles: one language into another.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x4e, 0x8c));
        p.drawRoundedRect(QRectF(r.left(), r.top(), r.width() * 0.62, r.height() * 0.5), 2, 2);
        p.setBrush(QColor(0xef, 0x6c, 0x00));
        p.drawRoundedRect(QRectF(r.left() + r.width() * 0.38, r.top() + r.height() * 0.45, r.width() * 0.62,
                                 r.height() * 0.5),
                          2, 2);
    } else if (name == QLatin1String("status-loading")) {
        // An arrow down into a tray.
        p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x(), r.top() + 1), QPointF(c.x(), r.bottom() - 4));
        p.drawLine(QPointF(c.x() - 4, r.bottom() - 8), QPointF(c.x(), r.bottom() - 4));
        p.drawLine(QPointF(c.x() + 4, r.bottom() - 8), QPointF(c.x(), r.bottom() - 4));
        p.drawLine(QPointF(r.left() + 1, r.bottom()), QPointF(r.right() - 1, r.bottom()));
    } else if (name.startsWith(QLatin1String("zone-"))) {
        // Drops the five characters of "zone-". A zone name not listed below keeps the default
        // colour and gets the globe.
        const QString zone = name.mid(5);
        QColor colour(0x1e, 0x88, 0xe5);
        if (zone == QLatin1String("computer"))
            colour = QColor(0x54, 0x6e, 0x7a);
        else if (zone == QLatin1String("intranet"))
            colour = QColor(0x43, 0xa0, 0x47);
        else if (zone == QLatin1String("trusted"))
            colour = QColor(0x00, 0x89, 0x7b);
        else if (zone == QLatin1String("restricted"))
            colour = QColor(0xe5, 0x39, 0x35);
        p.setPen(QPen(colour.darker(130), 1.2));
        p.setBrush(colour.lighter(140));
        if (zone == QLatin1String("computer")) {
            p.drawRoundedRect(QRectF(r.left() + 1, r.top() + 2, r.width() - 2, r.height() * 0.6), 1.5, 1.5);
            p.drawLine(QPointF(c.x(), r.top() + 2 + r.height() * 0.6), QPointF(c.x(), r.bottom() - 1));
            p.drawLine(QPointF(c.x() - 4, r.bottom() - 1), QPointF(c.x() + 4, r.bottom() - 1));
        } else {
            // A globe for the network zones.
            p.drawEllipse(r.adjusted(1, 1, -1, -1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(c.x() - r.width() * 0.22, r.top() + 1, r.width() * 0.44, r.height() - 2));
            p.drawLine(QPointF(r.left() + 1, c.y()), QPointF(r.right() - 1, c.y()));
        }
    }
    return pixmap;
}

CCustomStatusBar::CCustomStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar"));
    setMinimumHeight(CStatusBarModel::kMinHeight);
    // Only the message pane is an eliding label. Its ignored horizontal policy and stretch of 1
    // make it take whatever width is left over.
    for (int i = 0; i < CStatusBarModel::PaneCount; ++i) {
        auto* label = i == CStatusBarModel::MessagePane ? new CElidedLabel(this) : new QLabel(this);
        label->setObjectName(QStringLiteral("StatusPane%1").arg(i));
        label->installEventFilter(this);
        m_labels[i] = label;
        if (i == CStatusBarModel::MessagePane) {
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            addWidget(label, 1);
        }
        else
            addPermanentWidget(label);
    }
    // These three names replace the numbered "StatusPane%1" names given in the loop; the other
    // panes keep their numbered names.
    m_labels[CStatusBarModel::DirectionPane]->setObjectName(QStringLiteral("DirectionPane"));
    m_labels[CStatusBarModel::TemplatePane]->setObjectName(QStringLiteral("TemplatePane"));
    m_labels[CStatusBarModel::MessagePane]->setObjectName(QStringLiteral("MessagePane"));
    Refresh();
}

void CCustomStatusBar::Refresh() {
    const QFontMetrics metrics(font());
    for (int i = 0; i < CStatusBarModel::PaneCount; ++i) {
        const CStatusPane& pane = m_model.Pane(i);
        QLabel* label = m_labels[i];
        if (i == CStatusBarModel::ZonePane && !pane.strIcon.isEmpty()) {
            // Icon and text side by side in one pane.
            const QPixmap icon = DrawnIcon(pane.strIcon, 16);
            // Width is 18 points for the icon, plus the text's advance, plus 4 points of padding,
            // all doubled for the ratio of 2 set next. For example, an advance of 50 gives 144×36
            // pixels, which is 72×18 points.
            QPixmap both(int((18 + metrics.horizontalAdvance(pane.strText) + 4) * 2), 18 * 2);
            both.setDevicePixelRatio(2);
            both.fill(Qt::transparent);
            QPainter p(&both);
            p.drawPixmap(1, 1, icon);
            p.setFont(font());
            p.setPen(palette().color(QPalette::WindowText));
            // The text starts at x=20, just past the icon drawn at (1, 1). The 1000-point width
            // only bounds the text; the pixmap's own width clips it.
            p.drawText(QRect(20, 0, 1000, 18), Qt::AlignVCenter | Qt::AlignLeft, pane.strText);
            p.end();
            label->setPixmap(both);
        } else if (!pane.strIcon.isEmpty()) {
            label->setPixmap(DrawnIcon(pane.strIcon, 16));
        } else {
            label->clear(); // setText alone would keep an earlier icon
            label->setText(pane.strText);
        }
        // The model chooses the width through the measuring callback, and a negative value leaves
        // the label's width untouched. The fixed width never drops below the label's own size
        // hint.
        const int width =
            m_model.PaneWidth(i, [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
        if (width >= 0)
            label->setFixedWidth(std::max(width, label->sizeHint().width()));
        label->setToolTip(CStatusBarModel::PaneName(i));
    }
}

bool CCustomStatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < CStatusBarModel::PaneCount; ++i) {
            if (watched == m_labels[i]) {
                // Returning true consumes the press. Other events, and objects other than the pane
                // labels, go on to QStatusBar.
                Q_EMIT PaneClicked(i, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                return true;
            }
        }
    }
    return QStatusBar::eventFilter(watched, event);
}

} // namespace lingwin
