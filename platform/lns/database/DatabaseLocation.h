#pragma once

#include <QString>
#include <memory>

namespace lns {

class DatabaseEngine;

// Where the network database is: the embedded SQLite file of one machine, or a PostgreSQL site server
// that several technicians' machines share. The machine's choice is kept in the registry store: the
// value "Site Server" of HKLM\SOFTWARE\LonWorks\ObjectServer holds a libpq connection string
// ("postgresql://lns@dbhost/site", "host=/run/postgresql dbname=site"); without it the file
// ObjectServer/lns.db below the LonWorks folder is used. Passwords never go into that value: libpq
// finds them in ~/.pgpass, the file PGPASSFILE names, or a service file.
class DatabaseLocation
{
public:
    static DatabaseLocation file(const QString &path);
    static DatabaseLocation server(const QString &connectionString);
    // The machine's choice for a LonWorks folder.
    static DatabaseLocation configured(const QString &lonWorksFolder);

    bool isServer() const { return !m_connectionString.isEmpty(); }
    const QString &filePath() const { return m_file; }
    const QString &connectionString() const { return m_connectionString; }

    // Connects to (or opens) the database; throws LnsError when that fails.
    std::unique_ptr<DatabaseEngine> open() const;

    // The connection string of the machine's site server; empty for the embedded file.
    static QString serverSetting();
    // Records the site server (empty: back to the embedded file). False with the reason in error when
    // the store cannot be written.
    static bool setServerSetting(const QString &connectionString, QString &error);
    // Why a connection string cannot be kept (it is malformed or names a password); empty when it can.
    static QString rejectionOf(const QString &connectionString);

    // Where the setting lives, for messages.
    static QString settingName();

private:
    QString m_file;
    QString m_connectionString;
};

} // namespace lns
