#include "browser/TypedUrlList.h"

#include <lingwin/StringTable.h>
#include <platform/RegistryKey.h>

namespace lingwin {

QUrl AddressFromTyped(const QString& typed, const QString& workingDirectory) {
    const QString text = typed.trimmed();
    // Without AssumeLocalFile a file is taken only when it exists; the
    // rest is guessed as a web address.
    const QUrl url = QUrl::fromUserInput(text, workingDirectory);
    if (url.isValid() && !url.isEmpty())
        return url;
    return QUrl::fromUserInput(text, workingDirectory, QUrl::AssumeLocalFile);
}

QString CTypedUrlList::ValueName(qsizetype index) {
    return QStringLiteral("url%1").arg(index + 1);
}

bool CTypedUrlList::Load(CRegistry& registry) {
    m_items.clear();
    // Reading needs no write access: a read-only settings file still gives its list.
    CRegistryKey key(registry);
    if (!key.Open(HKEY::Null, IDS_TYPEDURLS_KEY, KEY_READ))
        return false;
    for (qsizetype i = 0;; ++i) {
        const QString url = key.ReadString(ValueName(i));
        if (url.isEmpty())
            break;
        m_items.append(url);
    }
    return true;
}

LONG CTypedUrlList::Save(CRegistry& registry) const {
    // One batch: the old values go and the new ones arrive in a single write.
    CRegistryBatch batch(registry, HKEY_CURRENT_USER);
    CRegistryKey app(registry);
    if (!app.Create(HKEY_CURRENT_USER, registry.AppKeyPath()))
        return app.GetLastResult();
    const QString name = LoadString(IDS_TYPEDURLS_KEY);
    if (!app.DeleteSubKey(name) && app.GetLastResult() != ERROR_FILE_NOT_FOUND)
        return app.GetLastResult();
    CRegistryKey key(registry);
    if (!key.Create(HKEY::Null, name))
        return key.GetLastResult();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (!key.WriteString(ValueName(i), m_items.at(i)))
            return key.GetLastResult();
    }
    return batch.Commit();
}

bool CTypedUrlList::Add(const QString& url, int limit) {
    if (url.isEmpty())
        return false;
    qsizetype found = -1;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).compare(url, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    if (found >= 0)
        m_items.removeAt(found);
    else if (m_items.size() == limit)
        m_items.removeLast();
    m_items.prepend(url);
    return true;
}

} // namespace lingwin
