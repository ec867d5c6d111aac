#pragma once

#include <mt/EngineConfig.h>
#include <mt/EngineInterfaces.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <vector>

namespace lingwin::mt::test {

// A temporary engine home: data folder, a modes folder with stand-in pairs
// built from the fake stage, and a config with short time-outs.
class CFakeEngineHome {
public:
    CFakeEngineHome() {
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        QDir(m_dir.path()).mkpath(QStringLiteral("modes"));
        m_strStage = m_dir.filePath(QStringLiteral("fakestage.py"));
        QFile::copy(QStringLiteral(LINGWIN_MT_TEST_DATA "/fakestage.py"), m_strStage);
        QFile::setPermissions(m_strStage, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A pair whose pipeline is `stages` copies of the fake stage.
    QString AddFakeMode(const QString& name, int stages = 1) {
        QStringList parts;
        for (int i = 0; i < stages; ++i)
            parts << QStringLiteral("'%1'").arg(m_strStage);
        return WriteMode(name, parts.join(QStringLiteral(" | ")));
    }
    QString WriteMode(const QString& name, const QString& line) {
        const QString path = ModesDir() + QLatin1Char('/') + name + QStringLiteral(".mode");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(line.toUtf8() + '\n');
        return path;
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString DataDir() const { return m_dir.filePath(QStringLiteral("data")); }
    QString ModesDir() const { return m_dir.filePath(QStringLiteral("modes")); }
    const QString& Stage() const { return m_strStage; }

    CEngineConfig Config(int timeoutMs = 5000) const {
        CEngineConfig c;
        c.dataDir = DataDir();
        c.modesDirs = {ModesDir()};
        c.requestTimeoutMs = timeoutMs;
        c.lostReplyGraceMs = 1500;
        return c;
    }

private:
    QTemporaryDir m_dir;
    QString m_strStage;
};

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// Everything a translator reported for one translation, in order.
struct CEventLog {
    struct Event {
        char kind; // 'p' progress, 's' state
        long a = 0, b = 0;
        QByteArray target; // the target file's content when a state arrived
    };
    std::vector<Event> events;
    long FinalState() const { return events.empty() || events.back().kind != 's' ? 0 : events.back().a; }
};

// Starts a translation and serves events until its state arrives (or a
// generous safety limit passes, which fails the caller's checks).
inline CEventLog RunTranslation(ITranslator& tr, std::shared_ptr<ITranslationSettings> settings,
                                const QString& in, const QString& out, const QString& hint = {},
                                std::function<void()> onFirstProgress = {}) {
    CEventLog log;
    QEventLoop loop;
    auto c1 = QObject::connect(&tr, &ITranslator::ProgressChange, &loop, [&](long d, long t) {
        log.events.push_back({'p', d, t, {}});
        if (onFirstProgress) {
            auto f = std::move(onFirstProgress);
            onFirstProgress = {};
            f();
        }
    });
    auto c2 = QObject::connect(&tr, &ITranslator::StateChange, &loop, [&](long s) {
        log.events.push_back({'s', s, 0, ReadAll(out)});
        loop.quit();
    });
    if (FAILED(tr.Translate(std::move(settings), in, out, hint)))
        return log;
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    return log;
}

} // namespace lingwin::mt::test
