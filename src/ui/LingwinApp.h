#pragma once

#include "ui/FrameDialogs.h"
#include "ui/MainFrame.h"

#include <app/CommandLine.h>
#include <app/ComponentProbe.h>
#include <engine/DictionaryCommands.h>
#include <engine/DirectionCommands.h>
#include <engine/DocumentSink.h>
#include <engine/EngineClient.h>
#include <engine/PageParameters.h>
#include <app/LingwinDoc.h>
#include <app/OfflineState.h>
#include <app/Options.h>
#include <mt/ComponentRegistry.h>
#include <mt/EngineContext.h>
#include <platform/Paths.h>
#include <platform/Registry.h>

#include <memory>

namespace lingwin {

// Loads the toolkit's Russian texts into the running application, once.
void InstallToolkitTranslations();

// The application object: start-up in order, shutdown, and the commands
// that belong to the program rather than the window (About, Work offline).
class CLingwinApp : public QObject {
    Q_OBJECT
public:
    // How the engine's components are made; the real engine unless a test says otherwise.
    using ComponentSetup = std::function<void(mt::CComponentRegistry&, const CPaths&)>;

    CLingwinApp(const CPaths& paths, CCommandLine commandLine, IPromptService* prompts = nullptr,
                IProcessLauncher* launcher = nullptr, ComponentSetup components = {});
    ~CLingwinApp() override;

    // Creates everything and shows the window; false ends the process.
    bool InitInstance();
    int ExitInstance();

    CMainFrame* MainFrame() const { return m_pFrame.get(); }
    CRegistry& Registry() { return m_registry; }
    COptions& Options() { return m_options; }
    mt::CComponentRegistry& Components() { return m_components; }
    CEngineClient* EngineClient() const { return m_pEngineClient.get(); }
    // The real engine, when it is the one in use (null with other components).
    mt::CEngineContext* EngineContext() const { return m_engineContext.get(); }
    // The engine's short name of direction `index` ("eng-spa"); empty when unknown.
    QString DirectionModeName(int index) const;

Q_SIGNALS:
    // The start page and its translation are shown (for --screenshot).
    void StartPageShown();

private:
    void ShowSplash();
    void TakeScreenshotWhenReady();

    CPaths m_paths;
    CCommandLine m_cmd;
    CRegistry m_registry;
    COfflineState m_offline;
    COptions m_options;
    mt::CComponentRegistry m_components;
    CComponentProbe m_probe;
    CWidgetPrompts m_widgetPrompts;
    CConsolePrompts m_consolePrompts; // a run that takes a picture and quits asks nobody anything
    CProcessLauncher m_processLauncher;
    IPromptService& m_prompts;
    IProcessLauncher& m_launcher;
    ComponentSetup m_setupComponents;
    std::shared_ptr<mt::CEngineContext> m_engineContext; // the real engine, when it is the one in use
    CLingwinDoc m_doc;
    std::unique_ptr<CEngineClient> m_pEngineClient;
    std::unique_ptr<CDirectionCommands> m_pChoices;
    std::unique_ptr<CDictionaryCommands> m_pTools;
    std::unique_ptr<CDocumentSink> m_pDocSink;
    std::unique_ptr<CPageParameters> m_pPageParameters;
    std::unique_ptr<class QWebEngineProfile> m_profile;
    std::unique_ptr<class COfflineInterceptor> m_interceptor;
    std::unique_ptr<CMainFrame> m_pFrame;
};

} // namespace lingwin
