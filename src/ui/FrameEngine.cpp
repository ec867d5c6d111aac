// The main window's side of the translation engine: the direction and
// template lists, their commands, and the engine's events.
#include "ui/MainFrame.h"

#include "ui/FrameTranslation.h"

#include <engine/DictionaryCommands.h>
#include <engine/DirectionCommands.h>
#include <engine/PageParameters.h>
#include <app/OfflineState.h>
#include <app/Options.h>
#include <pagememory/TranslatedPageCache.h>
#include <translate/FragmentBatch.h>
#include <translate/PageSources.h>
#include <translate/TranslationDriver.h>
#include <lingwin/Commands.h>
#include <lingwin/StringTable.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QWebEngineSettings>

namespace lingwin {

namespace {
// String table id of the progress text; FormatString fills it with the current address and the
// percentage.
constexpr unsigned IDS_PROGRESS = 32785;
// Upper bound on processEvents calls in one PumpMessages.
constexpr int kMaxPumpedEvents = 16;
// A run pumps hundreds of times a second; the commands' states are looked
// at no more often than this (each look goes through every command).
constexpr qint64 kCommandUiEveryMs = 50;
} // namespace

// The order here matters: the driver host comes before the driver and the live translation, which
// both take it by reference. The URL cache comes before the fetcher, and CreateDocumentCommands,
// which hands it to the favorites menu, runs last. ApplyTranslationSourceOption runs only once
// m_pDriver exists. The sink is set before any command can start a run.
void CMainFrame::AttachEngine(CEngineClient& client, CDirectionCommands& choices, CPageParameters* pageParameters,
                              CDictionaryCommands* tools) {
    m_pEngine = &client;
    m_pChoices = &choices;
    m_pTools = tools;
    m_pPageParameters = pageParameters;
    choices.m_rememberPageParameters = [this] { RememberPageParameters(); };
    choices.m_directionChanged = [this] { UpdateLanguageHint(); };
    client.SetEventSink(this);

    // Carries each choice's id, text and checked mark into a menu item.
    auto toItems = [](const std::vector<CChoiceItem>& choices) {
        std::vector<CDynamicItem> items;
        for (const CChoiceItem& c : choices)
            items.push_back({c.id, c.text, c.checked});
        return items;
    };
    // Both lists are read from the choices each time their popup opens, so they show the current
    // selection.
    SetPopupHook(ID_DIRECTION_DUMMY, [this, toItems] { return toItems(m_pChoices->DirectionItems()); });
    SetPopupHook(ID_TEMPLATE_DUMMY, [this, toItems] { return toItems(m_pChoices->TemplateItems()); });
    SetPromptHook(ID_DIRECTION_FIRST, ID_DIRECTION_LAST, [this](unsigned id) { return m_pChoices->Prompt(id); });
    SetPromptHook(ID_TEMPLATE_FIRST, ID_TEMPLATE_LAST, [this](unsigned id) { return m_pChoices->Prompt(id); });

    // Changing the engine's state waits while a page loads or translates.
    auto rule = [this](unsigned) { return CCmdState{CanStartPageWork()}; };
    CCommandTable& t = m_commands;
    t.AddRange(ID_DIRECTION_FIRST, ID_DIRECTION_LAST, [this](unsigned id) { m_pChoices->SelectDirection(id); },
               [this](unsigned id) {
                   // A direction counts as checked when its offset from ID_DIRECTION_FIRST equals
                   // the kernel's direction index: ID_DIRECTION_FIRST + 2 is checked when
                   // GetDirectionIndex returns 2. With no kernel, no direction is checked.
                   return CCmdState{CanStartPageWork(),
                                    m_pEngine->Kernel() && short(id - ID_DIRECTION_FIRST) ==
                                                               m_pEngine->Kernel()->GetDirectionIndex(),
                                    true};
               });
    t.AddRange(ID_TEMPLATE_FIRST, ID_TEMPLATE_LAST, [this](unsigned id) { m_pChoices->SelectTemplate(id); },
               [this](unsigned id) {
                   // A template is checked when its prompt text equals the name of the current
                   // template.
                   return CCmdState{CanStartPageWork(), m_pChoices->Prompt(id) == m_pChoices->CurrentTemplate(), true};
               });
    t.Add(ID_DIRECTION_DIALOG, [this](unsigned) { m_pChoices->DirectionDialog(); }, rule);
    t.Add(ID_SELECT_TEMPLATE, [this](unsigned) { m_pChoices->TemplateDialog(); }, rule);
    t.Add(ID_EDIT_TEMPLATES, [this](unsigned) { m_pChoices->EditTemplates(); }, rule);
    t.Add(ID_SAVE_AS_TEMPLATE, [this](unsigned) { m_pChoices->SaveAsTemplate(); }, rule);

    // The translation run, with the engine translating file to file.
    m_pDriverHost = std::make_unique<CFrameDriverHost>(*this);
    m_pTranslatedPages = std::make_unique<CTranslatedPageCache>(CTranslatedPageCache::DirectoryFor(m_ctx.paths));
    m_pUrlCache = std::make_unique<CUrlCache>(m_ctx.paths.cacheDir + QStringLiteral("/urlcache"));
    m_pPageCache = std::make_unique<CPageCacheAdapter>(*m_pTranslatedPages);
    // The fetcher asks the offline state at each fetch, not once here, so switching offline later
    // takes effect.
    m_pFetcher = std::make_unique<CDownloadSourceFetcher>(*m_pUrlCache, [this] { return m_ctx.offline.IsOffline(); });
    // The plain run translates through TranslateFile; streaming and fragments each get their own
    // path below.
    m_pDriver = std::make_unique<CTranslationDriver>(
        *m_pDriverHost, *m_pPageCache, *m_pFetcher,
        [this](const QString& address, const QString& source, const QString& target, bool text,
               const QString& charset) { return m_pEngine->TranslateFile(address, source, target, text, charset); });
    m_pDriver->SetStreamTranslation([this](const QString& address, const QString& source, const QString& target,
                                           const QString& attribute, IStreamedRun& run) {
        return m_pEngine->TranslateStreamed(address, source, target, attribute, run);
    });
    m_pDriver->SetFragmentTranslator(
        [this](const QStringList& fragments, QStringList* translated) { return TranslateFragments(fragments, translated); });
    CreateLiveTranslation();
    ApplyTranslationSourceOption();
    // Shared by the direction choices and the dictionary tools: cached page translations are
    // dropped, the driver gets the window's current automatic flag, then the page is handled
    // again.
    auto retranslate = [this] {
        m_pDriver->ForgetPageTranslations();
        m_pDriver->m_bAutoTranslate = m_bAutoTranslate;
        m_pDriver->AutoTranslatePage();
    };
    choices.m_retranslate = retranslate;
    if (tools)
        AttachDictionaryCommands(*tools, retranslate);
    t.Add(ID_TRANSLATE_PAGE,
          [this](unsigned) {
              // A page that failed to load gets an explanation in the status bar instead of a
              // translation.
              if (const QString hint = LoadFailureHint(); !hint.isEmpty())
                  SetMessageText(hint);
              else
                  m_pDriver->TranslatePage();
          },
          rule);
    t.Add(ID_AUTO_TRANSLATE,
          [this](unsigned) {
              // The flag is flipped, saved and pushed to the driver before AutoTranslatePage, so
              // the driver acts on the new setting for the page now shown.
              m_bAutoTranslate = !m_bAutoTranslate;
              SaveAutoTranslate();
              m_pDriver->m_bAutoTranslate = m_bAutoTranslate;
              m_pDriver->AutoTranslatePage();
          },
          [this](unsigned) { return CCmdState{true, m_bAutoTranslate}; });
    t.Add(ID_GO_REFRESH, [this](unsigned) {
        // Cached translations are dropped before the reload, so the reloaded page does not get the
        // translations kept from before.
        m_pDriver->ForgetPageTranslations();
        m_pViews[0]->Page()->triggerAction(QWebEnginePage::Reload);
    });

    CreateDocumentCommands();
    UpdateStatusPanes();
}

void CMainFrame::AttachDictionaryCommands(CDictionaryCommands& tools, std::function<void()> retranslate) {
    tools.m_retranslate = std::move(retranslate);
    // Override cursors stack in Qt, so each busy(true) must be matched by a busy(false) or the
    // wait cursor stays.
    tools.m_busy = [](bool busy) {
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    };
    auto rule = [this](unsigned) { return CCmdState{CanStartPageWork()}; };
    CCommandTable& t = m_commands;
    // The tools are captured by reference, so they must outlive the command table.
    t.Add(ID_DICTIONARY_ENTRY, [this, &tools](unsigned) { tools.DictionaryEntry(SelectedWord()); }, rule);
    t.Add(ID_RESERVE_WORD, [this, &tools](unsigned) { tools.ReserveWord(SelectedWord()); }, rule);
    t.Add(ID_UNKNOWN_WORDS, [&tools](unsigned) { tools.UnknownWords(); }, rule);
    t.Add(ID_RESERVED_WORDS, [&tools](unsigned) { tools.ReservedWords(); }, rule);
    // Unlike the others this command gets no CanStartPageWork rule, so a load or a run does not
    // disable it through that rule.
    t.Add(ID_ALL_DICTIONARIES, [&tools](unsigned) { tools.AllDictionaries(); });
    t.Add(ID_DICTIONARIES, [&tools](unsigned) { tools.Dictionaries(); }, rule);
    t.Add(ID_FONT_SUBSTITUTION, [&tools](unsigned) { tools.FontSubstitution(); }, rule);
}

QString CMainFrame::SelectedWord() const {
    // The focused pane's selection first, then the other pane's.
    CBrowserView* focused = FocusedPane();
    // first is 1 only when the copy pane has focus, so the loop tries panes {1, 0}; otherwise {0,
    // 1}. simplified() turns a selection of only whitespace into an empty string, which passes on
    // to the other pane.
    const int first = focused == m_pViews[1] ? 1 : 0;
    for (int i : {first, 1 - first}) {
        const QString text = m_pViews[i]->Page()->selectedText().simplified();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

void CMainFrame::RememberPageParameters() {
    if (m_pPageParameters)
        m_pPageParameters->Remember(m_pViews[0]->Page()->url().toString());
}

// Zero when there is no engine or no kernel yet.
std::int32_t CMainFrame::CurrentDirectionId() const {
    return m_pEngine && m_pEngine->Kernel() ? m_pEngine->Kernel()->GetDirectionID() : 0;
}

void CMainFrame::ApplyTranslationSourceOption() {
    // The flag decides whether the driver works from the delivered source; the copy pane gets
    // scripts only in that mode.
    const bool delivered = m_ctx.options.m_bTranslateDeliveredSource;
    if (m_pDriver)
        m_pDriver->m_bDeliveredSource = delivered;
    // A translated copy of the rendered page is still: the page's scripts ran
    // once, in the source pane, and must not run on the copy.
    if (m_pViews[1])
        m_pViews[1]->Page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, delivered);
}

bool CMainFrame::PumpMessages() {
    // The command states are refreshed when the clock was never started or at least 50 ms have
    // gone by since it last was.
    if (!m_commandUiClock.isValid() || m_commandUiClock.elapsed() >= kCommandUiEveryMs)
        UpdateCommandUI();
    // A bounded slice: a flood of events cannot hold the run back.
    for (int i = 0; i < kMaxPumpedEvents && m_flags.m_bTranslating; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    // Tells the engine whether to carry on: false once the run has ended, for example when a
    // command handled by the pumped events stopped it.
    return m_flags.m_bTranslating;
}

void CMainFrame::PropertyChange(const QVariant&, const QVariant&) { PumpMessages(); }

void CMainFrame::StateChange(long state) {
    // Only states outside 4 to 6 pump events.
    if (state < 4 || state > 6)
        PumpMessages();
}

void CMainFrame::ProgressChange(long done, long total) {
    // The text first: the events pumped may hold later progress, whose text
    // must not be overwritten by this older one when they are done.
    // A total of zero or less says nothing about progress: keep the last text.
    if (total > 0) {
        // The product is taken in 64 bits, so done * 100 cannot overflow a 32-bit long. For
        // example, done 3 and total 8 give 300 / 8 = 37. The clamp keeps the value within 0 to 100
        // when done is negative or runs past total.
        const long percent = std::clamp(long(qint64(done) * 100 / total), 0L, 100L);
        SetMessageText(FormatString(LoadString(IDS_PROGRESS), {m_strCurrentUrl, QString::number(percent)}));
    }
    PumpMessages();
}

} // namespace lingwin
