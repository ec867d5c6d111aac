#pragma once

#include <QString>
#include <QStringList>

namespace lingwin {

// The pages one browser view has shown, oldest first, with a cursor on the one
// shown now. Back and Forward only move the cursor, so the document that then
// completes finds itself already current and the forward part survives until a
// different page completes.
class CPageHistory {
public:
    // How many neighbours ListBack and ListForward hand out at most.
    static constexpr int kMaxListed = 20;

    // Records a completed document. Empty addresses and a repeat of the current
    // one (compared exactly, letter case included) are ignored; anything else
    // becomes current and drops every forward entry.
    void Add(const QString& url);

    // Move the cursor one entry; false (cursor at the first or last entry) when
    // there is nowhere to go.
    bool Back();
    bool Forward();

    // The current address, empty while nothing has been recorded.
    QString Current() const;
    bool CanGoBack() const;
    bool CanGoForward() const;

    // Up to kMaxListed neighbours of the current entry, nearest first. False,
    // with `urls` left untouched, when there is nothing in that direction.
    bool ListBack(QStringList& urls) const;
    bool ListForward(QStringList& urls) const;

    qsizetype Count() const { return m_entries.size(); }
    // All entries, oldest first, and the index of the current one (-1 when empty).
    const QStringList& Entries() const { return m_entries; }
    qsizetype CurrentIndex() const { return m_nCurrent; }

private:
    void List(QStringList& urls, qsizetype step) const;

    QStringList m_entries;
    qsizetype m_nCurrent = -1;
};

} // namespace lingwin
