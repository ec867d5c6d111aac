#pragma once

#include "translate/DocumentModel.h"

#include <engine/StreamedRun.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace lingwin {

// What the translation run needs from the window around it.
class IDriverHost {
public:
    virtual ~IDriverHost() = default;
    virtual bool& Translating() = 0;          // the run flag, cleared by Stop
    virtual bool PumpMessages() = 0;          // a bounded slice of events; returns the run flag
    // Lets events run for about `ms` milliseconds; returns the run flag.
    virtual bool Wait(int ms) {
        for (int i = 0; i < ms; ++i)
            if (!PumpMessages())
                return false;
        return Translating();
    }
    virtual void SetMessageText(const QString& text) = 0;
    virtual std::shared_ptr<IHtmlWindow> GetPaneWindow(int pane) = 0;
    virtual QString SourceLocation() = 0;     // the source pane's address
    virtual void NavigateTranslationPane(const QString& url) = 0;
    virtual std::int32_t CurrentDirectionId() = 0;
    virtual void RememberPageParameters() = 0;
    virtual void RunEnded() = 0;              // a pending close happens now
    virtual std::int64_t ElapsedMs() = 0;     // a monotonic clock
    // How many loads of the translation pane have ended in an error (not
    // stopped, not replaced by another load) so far.
    virtual int TranslationPaneLoadFailures() = 0;
};

// The translated-page cache, as the run uses it.
class IPageCache {
public:
    virtual ~IPageCache() = default;
    virtual QString Lookup(std::int32_t direction, const QString& address) = 0; // empty when none
    virtual QString Reserve(std::int32_t direction, const QString& address) = 0; // a new output file; empty on failure
    virtual void Commit(std::int32_t direction, const QString& address, const QString& file) = 0;
    virtual void Discard(const QString& file) = 0;
    virtual void Remove(std::int32_t direction, const QString& address) = 0;
    virtual QString TemporaryFile(std::int32_t direction) = 0;
};

// Gets a document's HTML as delivered into a local file.
class ISourceFetcher {
public:
    virtual ~ISourceFetcher() = default;
    struct Result {
        bool ok = false;
        QString path;
        bool isTemporary = false;
        QString charset; // from the server, when it named one
    };
    // Polls `keepGoing` while it waits; stops early when it turns false.
    virtual Result Fetch(const QString& address, const std::function<bool()>& keepGoing) = 0;
};

// The engine call: 0 translated, 1 stopped by the user, anything else failed.
using TranslateFileFn = std::function<long(const QString& address, const QString& source, const QString& target,
                                           bool plainText, const QString& charset)>;

// Translates pieces of HTML (each the contents of one element) in one engine
// call, `translated` in the same order; the same result codes as above.
using TranslateFragmentsFn = std::function<long(const QStringList& htmlFragments, QStringList* translated)>;

// The engine call for a copy whose elements carry their node numbers in
// `nodeAttribute`: the same results as TranslateFileFn.
using TranslateStreamFn = std::function<long(const QString& address, const QString& source, const QString& target,
                                             const QString& nodeAttribute, IStreamedRun& run)>;

} // namespace lingwin
