#pragma once

#include "platform/lns/database/SharedCounter.h"

#include <QList>
#include <QString>
#include <atomic>

namespace lns {

class NetworkDatabase;

// Failures on demand: a fault armed for an operation ("System.Open", "AppDevice.Test",
// "ConfigProperty.setValue", ...) makes the next calls of that operation throw LnsError(number,
// description), in every process that works on the same network database. The table is cached; every
// change of it raises a counter in shared memory (SharedCounter), so with nothing armed a check is one
// comparison of that counter with the value it had when the table was last found empty, and a fault
// armed by another process is seen by the next check.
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
    void check(const char *operation)
    {
        if (std::atomic_ref<quint64>(*m_counter).load(std::memory_order_relaxed) == m_quiet)
            return;
        checkTable(operation);
    }

private:
    // No counter value equals it: the table must be looked at.
    static constexpr quint64 Armed = SharedCounter::Limit;

    void checkTable(const char *operation);
    void refresh();
    void reload();
    void changed();

    NetworkDatabase &m_db;
    SharedCounter m_signal;
    quint64 *m_counter;
    quint64 m_quiet = Armed; // the counter's value when the table was last found empty
    quint64 m_seen = SharedCounter::Unknown;
    qint64 m_dataVersion = -1;
    qint64 m_generation = -1;
    QList<Fault> m_cache;
};

} // namespace lns
