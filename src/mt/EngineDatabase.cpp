#include "mt/EngineDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>

#include <iterator>
#include <vector>

namespace lingwin::mt {

namespace {

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT)",
    // Rows stay when a pair is uninstalled, so an id is never handed out twice.
    "CREATE TABLE IF NOT EXISTS directions(mode TEXT PRIMARY KEY, id INTEGER NOT NULL UNIQUE)",
    "CREATE TABLE IF NOT EXISTS templates(mode TEXT NOT NULL, name TEXT NOT NULL, position INTEGER NOT NULL,"
    " dictionaries TEXT NOT NULL DEFAULT '', PRIMARY KEY(mode, name))",
    "CREATE TABLE IF NOT EXISTS reserved_words(mode TEXT NOT NULL, word TEXT NOT NULL, folded TEXT NOT NULL,"
    " PRIMARY KEY(mode, folded))",
    "CREATE TABLE IF NOT EXISTS page_params(key TEXT PRIMARY KEY, url TEXT NOT NULL, direction INTEGER NOT "
    "NULL,"
    " template TEXT NOT NULL, stored_at INTEGER NOT NULL)",
};

// Version 2: user dictionaries. Only tables are added, so a version 1 file
// gains them in place and keeps everything it held.
const char* const kSchemaV2[] = {
    "CREATE TABLE IF NOT EXISTS user_dictionaries(mode TEXT NOT NULL, name TEXT NOT NULL,"
    " PRIMARY KEY(mode, name))",
    "CREATE TABLE IF NOT EXISTS user_entries(mode TEXT NOT NULL, dictionary TEXT NOT NULL,"
    " source TEXT NOT NULL, pos TEXT NOT NULL, target TEXT NOT NULL, gender TEXT NOT NULL DEFAULT '',"
    " forms TEXT NOT NULL DEFAULT '', PRIMARY KEY(mode, dictionary, source, pos))",
};

// Version 3: font substitutions (one table for all directions); the search
// address and other single values live in `meta`.
const char* const kSchemaV3[] = {
    "CREATE TABLE IF NOT EXISTS font_substitutions(folded TEXT PRIMARY KEY, family TEXT NOT NULL,"
    " substitute TEXT NOT NULL)",
};

// Version 4: an entry's "inflects like" words. Columns cannot be added
// idempotently, so they are added only where they are missing.
const char* const kUserEntryColumnsV4[] = {"like_source", "like_target"};

constexpr int kSchemaVersion = 4;

} // namespace

CEngineDatabase::CEngineDatabase(QString filePath)
    : m_strPath(std::move(filePath)),
      m_strConnectionPrefix(QStringLiteral("lingwin-engine-") + QUuid::createUuid().toString(QUuid::Id128)) {
}

CEngineDatabase::~CEngineDatabase() {
    // Only this thread's connection can be closed here; others close with the process.
    const QString name =
        m_strConnectionPrefix + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()));
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QSqlDatabase CEngineDatabase::Connection() {
    const QString name =
        m_strConnectionPrefix + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()));
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
    }
    QDir().mkpath(QFileInfo(m_strPath).absolutePath());
    QSqlDatabase db = QSqlDatabase::contains(name)
                          ? QSqlDatabase::database(name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(m_strPath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open() || !Prepare(db))
        db.close();
    return db;
}

bool CEngineDatabase::Prepare(QSqlDatabase& db) {
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    for (const char* sql : kSchema) {
        if (!q.exec(QLatin1String(sql)))
            return false;
    }
    int version = 1;
    if (q.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'")) && q.next())
        version = q.value(0).toInt();
    if (version >= kSchemaVersion)
        return true; // a newer program's file: its tables are a superset of ours
    // Another process may upgrade at the same moment; the statements are
    // idempotent and the transaction keeps the version row honest.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    std::vector<const char*> upgrade(std::begin(kSchemaV2), std::end(kSchemaV2));
    upgrade.insert(upgrade.end(), std::begin(kSchemaV3), std::end(kSchemaV3));
    for (const char* sql : upgrade) {
        if (!q.exec(QLatin1String(sql))) {
            q.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    QStringList columns;
    if (q.exec(QStringLiteral("PRAGMA table_info(user_entries)"))) {
        while (q.next())
            columns << q.value(1).toString();
    }
    for (const char* column : kUserEntryColumnsV4) {
        if (columns.contains(QLatin1String(column)))
            continue;
        if (!q.exec(QStringLiteral("ALTER TABLE user_entries ADD COLUMN %1 TEXT NOT NULL DEFAULT ''")
                        .arg(QLatin1String(column)))) {
            q.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    if (!q.exec(QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES('schema_version', '%1')")
                    .arg(kSchemaVersion)) ||
        !q.exec(QStringLiteral("COMMIT"))) {
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

bool CEngineDatabase::WriteTransaction(const std::function<bool(QSqlDatabase&)>& work) {
    QSqlDatabase db = Connection();
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    if (!work(db)) {
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    if (!q.exec(QStringLiteral("COMMIT"))) {
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

} // namespace lingwin::mt
