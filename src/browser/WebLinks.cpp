/*
 * Reads the numbered "name;address" link values into a list and maps menu command ids back to
 * links by number.
 */
#include "browser/WebLinks.h"

#include <platform/RegistryKey.h>

namespace lingwin {

void CWebLinks::Load(CRegistry& registry) {
    m_links.clear();
    CRegistryKey key(registry);
    if (!key.Open(HKEY::Null, QStringLiteral("WebLinks"), KEY_READ))
        return;
    for (int n = 1; n <= kMaxLinks; ++n) {
        const QString value = key.ReadString(QString::number(n));
        const qsizetype semicolon = value.indexOf(QLatin1Char(';'));
        if (semicolon < 0)
            continue; // not a link: its number is simply missing
        // Splits at the first semicolon, so the address may itself contain semicolons, and an
        // empty name is kept.
        m_links.append({n, value.left(semicolon), value.mid(semicolon + 1)});
    }
}

const CWebLinks::CLink* CWebLinks::Find(unsigned id) const {
    for (const CLink& link : m_links)
        if (kFirstId + unsigned(link.number) == id)
            return &link;
    return nullptr;
}

} // namespace lingwin
