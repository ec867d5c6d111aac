#pragma once

#include "MtTestSupport.h"

#include <mt/CtlDirections.h>
#include <mt/EngineComponents.h>
#include <mt/Translator.h>

namespace lingwin::mt::test {

// One engine opened on one direction, with a translator of one kind.
struct CEngineFixture {
    CComponentRegistry registry;
    std::shared_ptr<CEngineContext> context;
    std::shared_ptr<CCtlDirections> directions;
    std::shared_ptr<IKernel> kernel;
    std::shared_ptr<ITranslationSettings> settings;
    std::shared_ptr<ITranslator> translator;

    bool Open(const CEngineConfig& config, const QString& mode, short kind = kHtmlTranslator) {
        context = RegisterEngineComponents(registry, config);
        directions = registry.Create<CCtlDirections>(QLatin1String(kDirectionsClass));
        if (!directions || FAILED(directions->Initialize(QStringLiteral("LINGWIN"))))
            return false;
        const int index = context->Catalog().IndexOfMode(mode);
        if (index < 0 || FAILED(directions->OpenKernelByIndex(short(index), &kernel)))
            return false;
        settings = kernel->GetSettings();
        auto ft = registry.Create<IFTManager>(QLatin1String(kFTManagerClass));
        return ft && SUCCEEDED(ft->CreateTranslator(kind, kind, &translator));
    }
};

// The installed pairs, with a fresh data folder.
inline CEngineConfig RealConfig(const QString& dataDir) {
    CEngineConfig c = CEngineConfig::Defaults(dataDir);
    c.modesDirs = {QStringLiteral("/usr/share/apertium/modes")};
#ifdef LINGWIN_TEST_PARADIGMS
    // Reading a pair's paradigms takes seconds: the tests share one kept copy.
    c.paradigmsDir = QStringLiteral(LINGWIN_TEST_PARADIGMS);
#endif
    return c;
}

} // namespace lingwin::mt::test
