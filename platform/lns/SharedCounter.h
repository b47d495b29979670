#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>

namespace lns {

// A counter in shared memory beside the network database (the file "<database>-faults", mapped by
// every process that opens the database). Whoever changes the fault table raises it after the change is
// committed; every process reads it before each operation, which costs one memory read, and looks at
// the fault table again only when it moved. When the file cannot be mapped the counter reads as
// "always moved", and checks fall back to asking the database.
class FaultSignal
{
public:
    explicit FaultSignal(const QString &databaseFile);
    ~FaultSignal();
    FaultSignal(const FaultSignal &) = delete;
    FaultSignal &operator=(const FaultSignal &) = delete;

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
