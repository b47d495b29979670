#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The plainest read of what a device session reads: the 37 CP values of Hood7 (its own value, else the
// template's default) with one prepared statement on the network database file: open, 37 reads, close.
// The values' bytes, or nothing (an empty list) on failure.
QList<QByteArray> bareCpRead(const QString &databaseFile);
