#pragma once

#include <QString>
#include <QStringList>

namespace lingwin {

// A sorted list of completion sources (schemes, hosts) searched by prefix,
// ignoring letter case throughout.
class CCompletionList {
public:
    CCompletionList() = default;
    explicit CCompletionList(const QStringList& entries);

    // Adds `entry` in sorted place unless it is already there in any case.
    void Add(const QString& entry);

    // The index of the first entry not less than `text`, or -1 past the end.
    qsizetype LowerBound(const QString& text) const;
    // The entry at LowerBound when it begins with `text`: its index, and in
    // `rest` what follows `text` in it. -1 when no entry begins with `text`.
    qsizetype FindPrefix(const QString& text, QString* rest = nullptr) const;

    const QStringList& Entries() const { return m_entries; }
    const QString& At(qsizetype index) const { return m_entries.at(index); }
    // The length of the longest entry, 0 when empty.
    qsizetype Longest() const { return m_nLongest; }

private:
    QStringList m_entries;
    qsizetype m_nLongest = 0;
};

} // namespace lingwin
