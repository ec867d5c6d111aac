#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace lingwin::mt {

// The engine's one SQLite file (direction ids, templates, reserved words, user dictionaries, font substitutions,
// per-page parameters). WAL journal and a busy time-out let several processes
// of the program share it; changes that read before they write run inside
// BEGIN IMMEDIATE so two processes never hand out the same id.
// Qt SQL connections belong to one thread, so each thread gets its own.
class CEngineDatabase {
public:
    explicit CEngineDatabase(QString filePath);
    ~CEngineDatabase();
    CEngineDatabase(const CEngineDatabase&) = delete;
    CEngineDatabase& operator=(const CEngineDatabase&) = delete;

    const QString& FilePath() const { return m_strPath; }

    // An open connection for the calling thread, schema in place; invalid
    // (isOpen() false) when the file cannot be opened.
    QSqlDatabase Connection();

    // Runs `work` in a write transaction; commits when it returns true.
    bool WriteTransaction(const std::function<bool(QSqlDatabase&)>& work);

private:
    bool Prepare(QSqlDatabase& db);

    const QString m_strPath;
    const QString m_strConnectionPrefix;
};

} // namespace lingwin::mt
