#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>

namespace lns {

// A counter in shared memory beside the network database (the file "<database>-<name>", mapped by every
// process that opens the database). Whoever changes what it stands for (the fault table, the device
// interfaces) raises it after the change is committed; a process that keeps a copy of that data reads
// the counter, one memory read, and reads the data again only when it moved. When the file cannot be
// mapped (or the database has no file) the counter reads Unknown, and users ask the database as they
// would without it.
class SharedCounter
{
public:
    // Raised when a network is put on a LonTalk/IP channel or taken off it, or a device's address on one
    // changes: what decides which link reaches a device.
    static constexpr const char *Channels = "channels";

    SharedCounter(const QString &databaseFile, const char *name);
    ~SharedCounter();
    SharedCounter(const SharedCounter &) = delete;
    SharedCounter &operator=(const SharedCounter &) = delete;

    // What the word reads when it is not shared; the counter itself stays below Limit.
    static constexpr quint64 Unknown = ~quint64(0);
    static constexpr quint64 Limit = Unknown - 1;

    bool isShared() const { return m_shared != nullptr; }
    // The current value, Unknown when not shared.
    quint64 value() const;
    // Raises the counter for every process.
    void raise();

    // The word the fast check reads: the shared counter, or a word that always reads Unknown.
    quint64 *address() { return m_shared ? m_shared : &m_unknown; }

private:
    QFile m_file;
    quint64 *m_shared = nullptr;
    quint64 m_unknown = Unknown;
};

} // namespace lns
