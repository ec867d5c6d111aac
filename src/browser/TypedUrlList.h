#pragma once

#include <platform/RegistryTypes.h>

#include <QString>
#include <QStringList>
#include <QUrl>

namespace lingwin {

class CRegistry;

// The address a user typed, as a browser reads it: a file that exists
// (absolute, or relative to `workingDirectory`) is that file; an address
// without its scheme ("127.0.0.1:8080/a.html", "www.example.com") is a web
// address. What reads as neither is taken for a file name.
QUrl AddressFromTyped(const QString& typed, const QString& workingDirectory);

// The addresses of the documents last completed in the source pane, newest
// first: what the address box offers in its list and completes from. Kept
// under the application key in "TypedURLs" as "url1" (newest), "url2", ...
class CTypedUrlList {
public:
    // The limit the program adds with.
    static constexpr int kDefaultLimit = 20;

    // Replaces the list with the stored one, read whole up to the first
    // missing or empty value. False when there is no stored list (the list is
    // then empty).
    bool Load(CRegistry& registry);
    // Rewrites the stored list as the list stands now, in one write, so that
    // readers see either the old list or the new one. Gives the write's result.
    LONG Save(CRegistry& registry) const;

    // Puts `url` at the top. A copy already listed in any letter case is moved
    // up instead; otherwise, when the list holds exactly `limit` addresses,
    // the oldest is dropped. Empty addresses are ignored; returns whether the
    // list changed.
    bool Add(const QString& url, int limit = kDefaultLimit);

    const QStringList& Items() const { return m_items; }
    qsizetype Count() const { return m_items.size(); }
    void Clear() { m_items.clear(); }

    // "url<n>", numbered from 1.
    static QString ValueName(qsizetype index);

private:
    QStringList m_items;
};

} // namespace lingwin
