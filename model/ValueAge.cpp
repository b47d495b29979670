#include "ValueAge.h"

#include <algorithm>

bool ValueAge::isOld(qint64 ageMs, qint64 periodMs)
{
    return periodMs > 0 && ageMs > OldAfterPeriods * periodMs;
}

QString ValueAge::text(qint64 ageMs)
{
    const qint64 seconds = std::max<qint64>(0, ageMs) / 1000;
    if (seconds < 1)
        return QStringLiteral("last received just now");
    if (seconds < 60)
        return QStringLiteral("last received %1 s ago").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("last received %1 min %2 s ago").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("last received %1 h %2 min ago").arg(seconds / 3600).arg(seconds / 60 % 60);
}
