/*
 * Builds the main window's dialogs over pages, the printer, the tool bars, offline state and
 * version data, and also answers prompts with a message box and starts detached processes. Most
 * dialogs are made on the stack and run modally with exec, acting on the caller's objects only
 * when closed or through live connections. The find dialog is the exception: it is made on the
 * heap, returned unshown, and deletes itself when closed. Page properties come from an
 * asynchronous script, so that dialog is built only in the script's callback.
 */
#include "ui/FrameDialogs.h"

#include <app/FileVersionInfo.h>

#include "ui/BrowserPage.h"

#include <app/OfflineState.h>
#include <lingwin/StringTable.h>
#include <lingwin/Version.h>

#include <QCoreApplication>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWebEngineProfile>
#include <QWebEngineScript>

namespace lingwin {

namespace {

// The cursor is moved to 0 after the text is set, so a long value such as an address shows its
// beginning rather than its end.
QLineEdit* ReadOnlyField(const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setReadOnly(true);
    edit->setCursorPosition(0);
    edit->setMinimumWidth(380);
    return edit;
}

// A negative count stands for a size that could not be read. Any other count is written with its
// digits grouped in thousands by the Russian locale before the unit.
QString SizeText(qint64 bytes) {
    if (bytes < 0)
        return QStringLiteral("неизвестен");
    return QStringLiteral("%1 байт").arg(QLocale(QLocale::Russian).toString(bytes));
}

} // namespace

void ShowPagePropertiesDialog(QWidget* parent, CBrowserPage* page) {
    // Type, size and charset come from the document itself, in the
    // program's own script world.
    const QString script = QStringLiteral(
        "({type: document.contentType, charset: document.characterSet,"
        " size: new Blob([document.documentElement ? document.documentElement.outerHTML : '']).size,"
        " modified: document.lastModified})");
    // The script answers later. If the parent widget is destroyed in the meantime, the QPointer
    // becomes null and the callback returns without a dialog.
    QPointer<QWidget> owner(parent);
    // The address and title are taken now, before the script runs, so they describe the page at
    // the moment of asking even if it navigates before the answer.
    const QString url = page->url().toString();
    const QString title = page->title();
    page->runJavaScript(
        script, QWebEngineScript::ApplicationWorld, [owner, url, title](const QVariant& result) {
            if (!owner)
                return;
            // If the script yields no object, the map is empty: the text fields show nothing and
            // the size falls to -1, which reads as unknown.
            const QVariantMap info = result.toMap();
            QDialog dialog(owner);
            dialog.setWindowTitle(QStringLiteral("Свойства"));
            auto* form = new QFormLayout;
            form->addRow(QStringLiteral("Адрес:"), ReadOnlyField(url, &dialog));
            form->addRow(QStringLiteral("Заголовок:"), ReadOnlyField(title, &dialog));
            form->addRow(QStringLiteral("Тип:"), ReadOnlyField(info.value("type").toString(), &dialog));
            form->addRow(QStringLiteral("Кодировка:"), ReadOnlyField(info.value("charset").toString(), &dialog));
            form->addRow(QStringLiteral("Размер:"),
                         ReadOnlyField(SizeText(info.contains("size") ? info.value("size").toLongLong() : -1), &dialog));
            form->addRow(QStringLiteral("Изменен:"), ReadOnlyField(info.value("modified").toString(), &dialog));
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
            QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
            auto* layout = new QVBoxLayout(&dialog);
            layout->addLayout(form);
            layout->addWidget(buttons);
            // The dialog runs modally inside the script's callback and is destroyed when it
            // returns.
            dialog.exec();
        });
}

void ShowPrintSetupDialog(QWidget* parent, QPrinter& printer) {
    // The page settings chosen here are written into the caller's printer.
    QPageSetupDialog dialog(&printer, parent);
    dialog.exec();
}

QDialog* CreateFindDialog(QWidget* parent, const QString& title, QWebEnginePage* page) {
    // The caller must show the dialog. WA_DeleteOnClose frees it on close, and the parent frees it
    // otherwise.
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("findDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* text = new QLineEdit(dialog);
    text->setObjectName(QStringLiteral("findText"));
    auto* matchCase = new QCheckBox(QStringLiteral("С &учетом регистра"), dialog);
    auto* result = new QLabel(dialog);
    result->setObjectName(QStringLiteral("findResult"));
    auto* next = new QPushButton(QStringLiteral("Найти &далее"), dialog);
    next->setDefault(true);
    auto* previous = new QPushButton(QStringLiteral("Найти &назад"), dialog);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), dialog);
    // The page or the label may be gone by the time a button is pressed or a search answers, so
    // both are held through QPointer.
    QPointer<QWebEnginePage> target(page);
    QPointer<QLabel> shown(result);
    // Nothing is searched when the page is gone or the text is empty. Each press searches again
    // from the current match, backward for Previous.
    auto find = [=](bool backward) {
        if (!target || text->text().isEmpty())
            return;
        QWebEnginePage::FindFlags flags;
        if (backward)
            flags |= QWebEnginePage::FindBackward;
        if (matchCase->isChecked())
            flags |= QWebEnginePage::FindCaseSensitively;
        // The count arrives asynchronously. For the second of five matches the label reads "2 из
        // 5".
        target->findText(text->text(), flags, [shown](const QWebEngineFindTextResult& found) {
            if (shown)
                shown->setText(found.numberOfMatches() == 0
                                   ? QStringLiteral("Не найдено")
                                   : QStringLiteral("%1 из %2").arg(found.activeMatch()).arg(found.numberOfMatches()));
        });
    };
    QObject::connect(next, &QPushButton::clicked, dialog, [find] { find(false); });
    QObject::connect(previous, &QPushButton::clicked, dialog, [find] { find(true); });
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    // Editing the text clears a count that no longer matches it.
    QObject::connect(text, &QLineEdit::textChanged, result, &QLabel::clear);
    // The highlight goes with the window.
    QObject::connect(dialog, &QDialog::finished, dialog, [target] {
        // Searching for an empty string clears the page's highlight.
        if (target)
            target->findText(QString());
    });
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Найти:"), text);
    form->addRow(QString(), matchCase);
    form->addRow(QString(), result);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(next);
    buttons->addWidget(previous);
    buttons->addWidget(close);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(dialog);
    // Stretch factor 1 gives the form column all the extra width.
    layout->addLayout(form, 1);
    layout->addLayout(buttons);
    dialog->setMinimumWidth(420);
    return dialog;
}

void ShowCustomizeDialog(QWidget* parent, const QList<QToolBar*>& bars) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Настройка"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Панели инструментов:"), &dialog));
    QList<QCheckBox*> boxes;
    // Each box shows or hides its bar as soon as it is toggled, so closing the dialog keeps every
    // change and nothing is undone.
    for (QToolBar* bar : bars) {
        auto* box = new QCheckBox(bar->windowTitle(), &dialog);
        box->setChecked(bar->isVisible());
        QObject::connect(box, &QCheckBox::toggled, bar, &QWidget::setVisible);
        layout->addWidget(box);
        boxes.append(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Reset, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Reset checks every box. Each box that was unchecked emits toggled, which shows its bar
    // again.
    QObject::connect(buttons->button(QDialogButtonBox::Reset), &QPushButton::clicked, &dialog, [boxes] {
        for (QCheckBox* box : boxes)
            box->setChecked(true);
    });
    layout->addWidget(buttons);
    dialog.exec();
}

void ShowInternetOptionsDialog(QWidget* parent, COfflineState& offline, QWebEngineProfile* profile) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Свойства Интернета"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* offlineBox = new QCheckBox(QStringLiteral("Работать автономно"), &dialog);
    offlineBox->setChecked(offline.IsOffline());
    layout->addWidget(offlineBox);
    auto* clear = new QPushButton(QStringLiteral("Очистить кэш"), &dialog);
    // The cache is cleared at once, even if the dialog is then cancelled. The button is then
    // disabled, so it works only once per opening.
    QObject::connect(clear, &QPushButton::clicked, &dialog, [profile, clear] {
        if (profile)
            profile->clearHttpCache();
        clear->setEnabled(false);
    });
    layout->addWidget(clear);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The offline setting changes only on OK, and only when the box differs from the current
    // state. This avoids calling SetOffline with the value it already has.
    if (dialog.exec() == QDialog::Accepted && offlineBox->isChecked() != offline.IsOffline())
        offline.SetOffline(offlineBox->isChecked());
}

void ShowAboutDialog(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("О программе Lingwin"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* caption = new QLabel(QStringLiteral("Lingwin"), &dialog);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(28);
    font.setStyleStrategy(QFont::PreferAntialias);
    caption->setFont(font);
    layout->addWidget(caption);
    // The fields come from the version data compiled into the program file.
    CFileVersionInfo version;
    // When the version data cannot be read from the running program's file, Create() is called
    // instead.
    if (!version.CreateFromFile(QCoreApplication::applicationFilePath()))
        version.Create();
    auto* form = new QFormLayout;
    const std::pair<const char*, const char*> fields[] = {{"Продукт:", "ProductName"},
                                                          {"Версия продукта:", "ProductVersion"},
                                                          {"Авторские права:", "LegalCopyright"},
                                                          {"Версия файла:", "FileVersion"},
                                                          {"Компания:", "CompanyName"}};
    // Each pair gives a row label and the version key whose value fills the row.
    for (const auto& [label, key] : fields)
        form->addRow(QString::fromUtf8(label), ReadOnlyField(version.QueryValue(QLatin1String(key)), &dialog));
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}

// A message box titled with the application's name is run modally. Question, Warning and Error map
// to their own icons; any other icon shows as Information.
IPromptService::Answer CWidgetPrompts::Ask(const QString& text, Buttons buttons, Icon icon) {
    QMessageBox box(m_parent);
    box.setWindowTitle(LoadString(IDR_APP_TITLE));
    box.setText(text);
    box.setIcon(icon == Question ? QMessageBox::Question
                : icon == Warning ? QMessageBox::Warning
                : icon == Error   ? QMessageBox::Critical
                                  : QMessageBox::Information);
    switch (buttons) {
    case Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // Ok, Yes and No map to their answers. Any other result, Cancel included, gives AnswerCancel.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return AnswerOk;
    case QMessageBox::Yes:
        return AnswerYes;
    case QMessageBox::No:
        return AnswerNo;
    default:
        return AnswerCancel;
    }
}

bool CProcessLauncher::StartDetached(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The child gets this process's full environment plus kOpenedFromWindowVariable set to 1. It
    // returns false when the process could not be started.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kOpenedFromWindowVariable), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    return process.startDetached();
}

} // namespace lingwin
