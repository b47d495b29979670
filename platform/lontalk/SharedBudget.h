#pragma once

#include <QFile>
#include <QString>

namespace lontalk {

// A channel's token bucket shared by every process of one machine that uses the channel: two numbers
// (the tokens in hand and when they were reckoned, on the machine's monotonic clock) in a small file
// that each process maps, changed only under an exclusive lock of the file. So the plug-in, `lns`
// commands and a second window together stay within the channel's budget, as one process does. When
// the file cannot be used the bucket is not shared (isShared() false) and the channel keeps its own.
class SharedBudget
{
public:
    explicit SharedBudget(const QString &path);
    ~SharedBudget();
    SharedBudget(const SharedBudget &) = delete;
    SharedBudget &operator=(const SharedBudget &) = delete;

    bool isShared() const { return m_state != nullptr; }
    // The tokens in hand now, the bucket filled at `rate` per second up to `size`.
    double tokens(double rate, double size);
    // Takes one token when at least `needs` are in hand; false when not (another process took them).
    bool take(double rate, double size, double needs);

    // The machine's monotonic clock in ns, the same in every process.
    static qint64 now();

private:
    struct State
    {
        double tokens;
        qint64 atNs;
    };
    double fill(double rate, double size);

    QFile m_file;
    State *m_state = nullptr;
};

} // namespace lontalk
