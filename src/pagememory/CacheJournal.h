#pragma once

#include <QString>

namespace lingwin {

// Which files of the shared cache folder this process made and has not yet
// deleted, kept in a journal file the process holds locked while it lives.
// A process that dies without deleting its files (killed, crashed) leaves
// its journal unlocked: the next one to open the folder deletes the files it
// lists, and only those, since every other process's journal is still held.
class CCacheJournal {
public:
    // Deletes what dead processes left, then starts this process's journal.
    explicit CCacheJournal(const QString& directory);
    ~CCacheJournal(); // the files themselves are deleted by their owners first
    CCacheJournal(const CCacheJournal&) = delete;
    CCacheJournal& operator=(const CCacheJournal&) = delete;

    void Made(const QString& path);
    // Noted before the file goes: a journal may miss a file that is still
    // there (it stays), never list one that is gone (its name may be
    // someone else's by then).
    void Deleting(const QString& path);

    // The files of every journal no live process holds, and the journals.
    static void RemoveLeftovers(const QString& directory);

private:
    void Note(char op, const QString& path);

    QString m_strDirectory;
    QString m_strJournal;
    int m_fd = -1;
};

} // namespace lingwin
