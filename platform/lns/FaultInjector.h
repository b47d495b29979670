#pragma once

#include <QList>
#include <QString>

namespace lns {

class NetworkDatabase;

// Failures on demand: a fault armed for an operation ("System.Open", "AppDevice.Test",
// "ConfigProperty.setValue", ...) makes the next calls of that operation throw LnsError(number,
// description), in every process that works on the same network database. The table is cached and
// re-read only when the database changed, so checking costs little on the hot paths.
class FaultInjector
{
public:
    struct Fault
    {
        QString operation;
        int number = 0;
        QString description;
        int remaining = -1; // -1: every call fails; n > 0: the next n calls fail
    };

    explicit FaultInjector(NetworkDatabase &db);

    // Arms a fault; an operation holds at most one fault, a new one replaces it.
    void arm(const QString &operation, int number, const QString &description, int times = -1);
    // Clears the fault of one operation, or all faults when the operation is empty.
    void clear(const QString &operation = QString());
    QList<Fault> faults() const;

    // Throws the armed fault of this operation, if any, and counts it down.
    void check(const char *operation);

private:
    void refresh();
    void reload();

    NetworkDatabase &m_db;
    qint64 m_dataVersion = -1;
    qint64 m_generation = -1;
    QList<Fault> m_cache;
};

} // namespace lns
