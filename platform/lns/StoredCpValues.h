#pragma once

#include <QByteArray>
#include <QHash>
#include <utility>

namespace lns {

class ServerCore;

// The configuration property values a device has stored (its own, else its template's defaults) with
// their row versions, read in one statement for all of them: a session that shows a device's 37
// properties waits for the server once, not 37 times. The values are read again as soon as any
// connection, this one included, may have changed data since; a write still checks the row version it
// started from, so a value read here can never overwrite another user's newer one.
class StoredCpValues
{
public:
    struct Value
    {
        QByteArray raw;
        qint64 rowVersion = 0; // of the device's own row; 0: the template's default
        bool own = false;
    };

    StoredCpValues(qint64 deviceId, qint64 templateId) : m_deviceId(deviceId), m_templateId(templateId) {}

    // The stored value of a property; null when the device's template has no property of that key (the
    // caller asks the database on its own then).
    const Value *find(ServerCore &core, qint64 key);

private:
    qint64 m_deviceId;
    qint64 m_templateId;
    // What the database and this connection had written when the values were read.
    std::pair<qint64, qint64> m_readAt{-1, -1};
    QHash<qint64, Value> m_values;
};

} // namespace lns
