#pragma once

#include "platform/lns/database/SharedCounter.h"

#include <QHash>
#include <QString>
#include <utility>

namespace lns {

class NetworkDatabase;

// The network variables and configuration properties of device templates, read from the network
// database once and kept: a device session looks up dozens of them by name or key, and each lookup
// in the database costs as much as reading a value. An interface changes only when a template is
// imported or removed; whoever does that calls changed(), which raises a shared counter after the
// change is committed, and every process that keeps interfaces reads them again once the counter
// moved. On a site server, where no memory is shared, changed() raises a generation counter in the
// database instead, which is read again whenever a change was announced. Without either nothing is
// kept and lookups ask the database.
class InterfaceCache
{
public:
    struct Cp
    {
        QString name;
        QString type;
        int size = 0;
    };
    struct Nv
    {
        int index = 0;
        QString name;
        QString type;
        bool output = false;
        int size = 0;
    };
    struct Interface
    {
        QHash<quint32, Cp> cps;       // by key
        QHash<QString, Nv> nvsByName; // the first by index, as a lookup by name finds it
        QHash<int, Nv> nvsByIndex;
    };

    explicit InterfaceCache(NetworkDatabase &db);

    // The interface of a template; nullptr when interfaces are not kept (then ask the database).
    const Interface *interfaceOf(qint64 templateId);

    // A template's interface changed (or the template went) in this transaction: every process reads
    // interfaces again once it is committed.
    static void changed(NetworkDatabase &db);

private:
    // Whether the interfaces kept may still be used; false when nothing can be kept.
    bool current();

    NetworkDatabase &m_db;
    SharedCounter m_counter;
    quint64 m_seen = SharedCounter::Unknown;
    std::pair<qint64, qint64> m_seenChanges{-1, -1}; // on a site server: others' and own changes
    qint64 m_generation = -1;
    QHash<qint64, Interface> m_interfaces;
};

} // namespace lns
