/*
 * Holds the engine's shared state: the configuration, its database, the direction catalog, a
 * pipeline pool, the paradigms folder and an optional segment memory. It also keeps a list of
 * template observers and tells them of each template change in two rounds.
 */
#include "mt/EngineContext.h"

#include <QDir>

#include <algorithm>

namespace lingwin::mt {

CEngineConfig CEngineConfig::Defaults(const QString& dataDir) {
    CEngineConfig c;
    c.dataDir = dataDir;
    // The user's folder comes last, so its mode files override the system ones.
    c.modesDirs = {QStringLiteral("/usr/share/apertium/modes"),
                   QDir(dataDir).filePath(QStringLiteral("modes"))};
    return c;
}

CEngineContext::CEngineContext(CEngineConfig config)
    : m_config(std::move(config)), m_db(QDir(m_config.dataDir).filePath(QStringLiteral("engine.db"))),
      m_catalog(m_db, m_config.modesDirs),
      m_pool(
          CPipelineTimings{m_config.requestTimeoutMs, m_config.lostReplyGraceMs, m_config.idleShutdownMs}),
      m_paradigms(m_config.paradigmsDir.isEmpty() ? QDir(m_config.dataDir).filePath(QStringLiteral("paradigms"))
                                                  : m_config.paradigmsDir) {
    // No memory is kept when the bound is 0 or below or when there is no data folder; m_memory
    // then stays null.
    if (m_config.memoryBytes > 0 && !m_config.dataDir.isEmpty())
        m_memory = std::make_shared<CSegmentMemory>(QDir(m_config.dataDir).filePath(QStringLiteral("segments.db")),
                                                    m_config.memoryBytes);
}

CDirectionCatalog& CEngineContext::ScannedCatalog() {
    // Scans at most once, and only if nothing is listed yet. The flag is set even when that scan
    // fails, so it is not retried here.
    if (!m_bScanned && m_catalog.Directions().empty())
        m_catalog.Refresh();
    m_bScanned = true;
    return m_catalog;
}

void CEngineContext::AddTemplateObserver(ITemplateObserver* observer) {
    // Null and observers already listed are ignored.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void CEngineContext::RemoveTemplateObserver(ITemplateObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void CEngineContext::PublishTemplateChange(const QString& mode, const QString& name,
                                           const QString& previousName, bool deleted) {
    CTemplateChange change;
    change.mode = mode;
    const int index = m_catalog.IndexOfMode(mode);
    // The id is 0 when the mode is not installed.
    change.directionId = index < 0 ? 0 : m_catalog.Directions()[size_t(index)].id;
    change.name = name;
    change.previousName = previousName;
    change.deleted = deleted;
    // A sink may advise or unadvise while it is told: walk a copy, and skip
    // observers that left meanwhile.
    const std::vector<ITemplateObserver*> observers = m_observers;
    for (ITemplateObserver* o : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end())
            o->AdjustToTemplateChange(change);
    }
    // Every observer gets AdjustToTemplateChange before any gets TemplateChanged. One removed
    // during the first round is skipped in the second, and one added during either round is not
    // told.
    for (ITemplateObserver* o : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end())
            o->TemplateChanged(change);
    }
}

} // namespace lingwin::mt
