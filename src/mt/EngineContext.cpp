#include "mt/EngineContext.h"

#include <QDir>

namespace lingwin::mt {

CEngineConfig CEngineConfig::Defaults(const QString& dataDir) {
    CEngineConfig c;
    c.dataDir = dataDir;
    c.modesDirs = {QStringLiteral("/usr/share/apertium/modes"),
                   QDir(dataDir).filePath(QStringLiteral("modes"))};
    return c;
}

CEngineContext::CEngineContext(CEngineConfig config)
    : m_config(std::move(config)), m_db(QDir(m_config.dataDir).filePath(QStringLiteral("engine.db"))),
      m_catalog(m_db, m_config.modesDirs),
      m_pool(
          CPipelineTimings{m_config.requestTimeoutMs, m_config.lostReplyGraceMs, m_config.idleShutdownMs}) {
}

} // namespace lingwin::mt
