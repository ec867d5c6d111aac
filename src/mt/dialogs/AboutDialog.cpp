/*
 * Shows a modal About dialog: a read-only three-column list with each component's name, purpose
 * and version, the number of installed translation directions below it, and an OK button that
 * closes the dialog.
 */
#include "mt/dialogs/AboutDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lingwin::mt::dialogs {

CAboutDialog::CAboutDialog(const std::vector<CComponentVersion>& components, int directionCount,
                           QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("О модуле перевода"));
    setModal(true);
    auto* title = new QLabel(QStringLiteral("<b>Модуль перевода Lingwin</b>"), this);
    auto* list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("componentList"));
    list->setHeaderLabels(
        {QStringLiteral("Компонент"), QStringLiteral("Назначение"), QStringLiteral("Версия")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    // Each item is created with the list as its parent, so the list holds and deletes it.
    for (const CComponentVersion& component : components)
        new QTreeWidgetItem(list, {component.name, component.description, component.version});
    // Room for the longest text of each column, with a margin the measure leaves out.
    for (int column = 0; column < list->columnCount(); ++column) {
        list->resizeColumnToContents(column);
        // resizeColumnToContents fits the text exactly, so 16 pixels are added to keep columns
        // from touching.
        list->setColumnWidth(column, list->columnWidth(column) + 16);
    }
    auto* count =
        new QLabel(QStringLiteral("Установлено направлений перевода: %1").arg(directionCount), this);
    count->setObjectName(QStringLiteral("directionCountLabel"));
    // A negative count hides the line rather than showing a meaningless number.
    count->setVisible(directionCount >= 0);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    // The OK button has the accept role, so pressing it emits accepted and closes the dialog with
    // an accepted result.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    // Stretch 1 gives the list all the height the dialog gains when it is enlarged.
    layout->addWidget(list, 1);
    layout->addWidget(count);
    layout->addWidget(buttons);
    setMinimumSize(600, 300);
}

} // namespace lingwin::mt::dialogs
