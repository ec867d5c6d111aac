#pragma once

#include "browser/CompletionList.h"

#include <QString>
#include <QStringList>

namespace lingwin {

// What the address box adds to a typed text: a scheme, the rest of a typed
// address up to its next folder, or the maker's home host. Pure rules; the
// moment they run is CAddressCompletion's business.
class CCompletionRules {
public:
    // The maker's home page host, offered when nothing typed before matches.
    static constexpr const char* kDefaultHomeHost = "www.quorvex.ru/";

    explicit CCompletionRules(const QString& homeHost = QString::fromLatin1(kDefaultHomeHost));

    // The tail to append to `text`, empty when it gets none. `typedUrls` is the
    // typed-address list, newest first; the first match wins.
    QString Completion(const QString& text, const QStringList& typedUrls) const;

    // A text with its scheme and the slashes after it removed, and the index
    // of that scheme in Schemes() (-1: none, e.g. for "//host" or "host/x").
    struct CStripped {
        QString strRest;
        qsizetype nScheme = -1;
    };
    CStripped StripScheme(const QString& text) const;

    const CCompletionList& Schemes() const { return m_schemes; }
    const CCompletionList& Hosts() const { return m_hosts; }
    // More sources for the lists; a copy already present is not added again.
    void AddScheme(const QString& scheme) { m_schemes.Add(scheme); }
    void AddHost(const QString& host) { m_hosts.Add(host); }

private:
    // The rest of the list entry `text` begins, when 0 < length < the longest
    // entry. Returns false when `text` is no entry's beginning.
    static bool LookUp(const CCompletionList& list, const QString& text, QString& rest);

    CCompletionList m_schemes;
    CCompletionList m_hosts;
};

} // namespace lingwin
