#include "SharedCounter.h"

#include <atomic>

namespace lns {

SharedCounter::SharedCounter(const QString &databaseFile, const char *name)
    : m_file(databaseFile + QLatin1Char('-') + QLatin1String(name))
{
    // A database without a file (a site server) has no memory to share with other machines.
    if (databaseFile.isEmpty() || !m_file.open(QIODevice::ReadWrite))
        return;
    // Two processes may create it at once; both only ever grow it to the same zero-filled size.
    if (m_file.size() < qint64(sizeof(quint64)) && !m_file.resize(sizeof(quint64)))
        return;
    if (m_file.size() < qint64(sizeof(quint64))) // read again: the mapping must lie inside the file
        return;
    uchar *memory = m_file.map(0, sizeof(quint64));
    if (!memory)
        return;
    m_shared = reinterpret_cast<quint64 *>(memory);
    if (value() >= Limit) // values the counter never takes, whatever wrote the file
        std::atomic_ref<quint64>(*m_shared).store(0);
}

SharedCounter::~SharedCounter()
{
    if (m_shared)
        m_file.unmap(reinterpret_cast<uchar *>(m_shared));
}

quint64 SharedCounter::value() const
{
    return m_shared ? std::atomic_ref<quint64>(*m_shared).load(std::memory_order_acquire) : Unknown;
}

void SharedCounter::raise()
{
    if (!m_shared)
        return;
    std::atomic_ref<quint64> counter(*m_shared);
    quint64 seen = counter.load(std::memory_order_relaxed);
    while (
        !counter.compare_exchange_weak(seen, seen + 1 >= Limit ? 0 : seen + 1, std::memory_order_acq_rel)) {
    }
}

} // namespace lns
