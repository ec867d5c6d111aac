#pragma once

#include <app/PromptService.h>

#include <QList>

class QDialog;
class QPrinter;
class QWebEnginePage;
class QToolBar;
class QWebEngineProfile;
class QWidget;

namespace lingwin {

class CBrowserPage;
class COfflineState;

// The window's own small dialogs.
void ShowPagePropertiesDialog(QWidget* parent, CBrowserPage* page);
// Page set-up of the printer that printing uses.
void ShowPrintSetupDialog(QWidget* parent, QPrinter& printer);
// A find window over a page, left open between searches: find next or
// previous, and a word when the text is not there. Deletes itself on close.
QDialog* CreateFindDialog(QWidget* parent, const QString& title, QWebEnginePage* page);
void ShowCustomizeDialog(QWidget* parent, const QList<QToolBar*>& bars);
void ShowInternetOptionsDialog(QWidget* parent, COfflineState& offline, QWebEngineProfile* profile);
void ShowAboutDialog(QWidget* parent);

// Message boxes for the prompt service.
class CWidgetPrompts : public IPromptService {
public:
    explicit CWidgetPrompts(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    Answer Ask(const QString& text, Buttons buttons, Icon icon) override;

private:
    QWidget* m_parent;
};

// Set for a window of the program started from another one (a new window,
// a link opened in one): the user just asked for it, so it comes to the
// front, whatever the window manager does with a new program's window.
inline constexpr char kOpenedFromWindowVariable[] = "LINGWIN_OPENED_FROM_WINDOW";

// Starts programs with an argument list, never through a shell.
class CProcessLauncher : public IProcessLauncher {
public:
    bool StartDetached(const QString& program, const QStringList& arguments) override;
};

} // namespace lingwin
