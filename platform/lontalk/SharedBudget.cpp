#include "SharedBudget.h"

#include <algorithm>
#include <sys/file.h>
#include <time.h>

namespace lontalk {

namespace {

// Holds the file's exclusive lock for one reckoning.
class Locked
{
public:
    explicit Locked(int fd) : m_fd(fd) { m_locked = ::flock(m_fd, LOCK_EX) == 0; }
    ~Locked()
    {
        if (m_locked)
            ::flock(m_fd, LOCK_UN);
    }
    bool locked() const { return m_locked; }

private:
    int m_fd;
    bool m_locked = false;
};

} // namespace

SharedBudget::SharedBudget(const QString &path) : m_file(path)
{
    if (path.isEmpty() || !m_file.open(QIODevice::ReadWrite))
        return;
    // Two processes may create it at once; both only grow it to the same zero-filled size, which reads
    // as an empty bucket reckoned long ago: it fills at once.
    if (m_file.size() < qint64(sizeof(State)) && !m_file.resize(sizeof(State)))
        return;
    if (m_file.size() < qint64(sizeof(State)))
        return;
    if (uchar *memory = m_file.map(0, sizeof(State)))
        m_state = reinterpret_cast<State *>(memory);
}

SharedBudget::~SharedBudget()
{
    if (m_state)
        m_file.unmap(reinterpret_cast<uchar *>(m_state));
}

qint64 SharedBudget::now()
{
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

double SharedBudget::fill(double rate, double size)
{
    const qint64 at = now();
    double tokens = m_state->tokens;
    // Whatever another writer left (or a reboot, which restarts the clock) reads as a full bucket at most.
    if (!(tokens >= -1 && tokens <= size) || m_state->atNs > at || m_state->atNs <= 0)
        tokens = size;
    else
        tokens = std::min(size, tokens + double(at - m_state->atNs) * rate / 1e9);
    m_state->tokens = tokens;
    m_state->atNs = at;
    return tokens;
}

double SharedBudget::tokens(double rate, double size)
{
    if (!m_state)
        return size;
    const Locked lock(m_file.handle());
    return fill(rate, size);
}

bool SharedBudget::take(double rate, double size, double needs)
{
    if (!m_state)
        return true;
    const Locked lock(m_file.handle());
    if (fill(rate, size) < needs)
        return false;
    m_state->tokens -= 1;
    return true;
}

} // namespace lontalk
