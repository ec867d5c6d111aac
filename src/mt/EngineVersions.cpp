/*
 * Lists the engine's components for the About box, each with a Russian display name and one shared
 * version string.
 */
#include "mt/EngineVersions.h"

#include "mt/ComponentRegistry.h"

#include <lingwin/Version.h>

namespace lingwin::mt {

std::vector<CComponentVersion> EngineComponentVersions() {
    // Literal concatenation appends ".0" to the compiled-in version, and every entry below reports
    // this same value.
    const QString version = QStringLiteral(LINGWIN_VERSION ".0");
    return {
        {QLatin1String(kDirectionsClass), QStringLiteral("Направления перевода"), version},
        {QLatin1String(kFTManagerClass), QStringLiteral("Переводчики документов"), version},
        {QLatin1String(kPageParamsClass), QStringLiteral("Параметры перевода страниц"), version},
        {QLatin1String(kSearchClass), QStringLiteral("Поиск в Web"), version},
        {QLatin1String(kFontSubstClass), QStringLiteral("Замена шрифтов"), version},
        {QLatin1String(kDictEditorClass), QStringLiteral("Редактор словарей"), version},
    };
}

} // namespace lingwin::mt
