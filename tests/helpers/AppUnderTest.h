#pragma once

// The whole program as the window tests start it: its settings, data and
// cache in a folder of the test's, English to Spanish chosen.
#include <app/CommandLine.h>
#include <lingwin/Commands.h>
#include <ui/LingwinApp.h>
#include <ui/MainFrame.h>

#include <QDir>
#include <QFile>

#include <memory>

inline lingwin::CPaths TestPaths(const QString& dir) {
    lingwin::CPaths paths;
    paths.userHive = QDir(dir).filePath(QStringLiteral("user.reg"));
    paths.machineHive = QDir(dir).filePath(QStringLiteral("system.reg"));
    paths.dataDir = QDir(dir).filePath(QStringLiteral("data"));
    paths.cacheDir = QDir(dir).filePath(QStringLiteral("cache"));
    return paths;
}

// Started as the user starts it (no splash), after writing `options`
// (lines of the user's Options key, e.g. "\"SegmentMemoryMB\"=dword:00000000")
// when given; null when it did not start or the direction is missing.
inline std::unique_ptr<lingwin::CLingwinApp> StartEnglishSpanish(const QString& dir, lingwin::IPromptService* prompts,
                                                                 lingwin::IProcessLauncher* launcher,
                                                                 const QByteArray& options = {}) {
    const lingwin::CPaths paths = TestPaths(dir);
    if (!options.isEmpty()) {
        QFile hive(paths.userHive);
        if (!hive.open(QIODevice::WriteOnly))
            return nullptr;
        hive.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quorvex\\VELTA 5\\Lingwin\\Options]\n" + options +
                   "\n");
    }
    auto app = std::make_unique<lingwin::CLingwinApp>(paths, lingwin::CCommandLine::Parse({"lingwin", "-nosplash"}),
                                                      prompts, launcher);
    if (!app->InitInstance())
        return nullptr;
    lingwin::mt::IDirections* directions = app->EngineClient()->Directions();
    for (short i = 0; i < directions->GetDirectionCount(); ++i)
        if (directions->GetDirectionName(i) == QStringLiteral("Английский - Испанский"))
            return app->MainFrame()->Commands().Execute(lingwin::ID_DIRECTION_FIRST + unsigned(i)) ? std::move(app)
                                                                                                   : nullptr;
    return nullptr;
}
