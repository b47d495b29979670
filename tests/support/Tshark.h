#pragma once

#include <QString>
#include <QStringList>

// Reads a capture file with Debian's tshark. A missing tshark fails the test that needs it: scripts/test
// installs it.
struct Tshark
{
    // Empty when tshark is not on PATH.
    static QString program();
    // One line per packet with the given fields separated by '|' (tshark -T fields), checksums of IP
    // and UDP verified; ok false (and the reason in `error`) when tshark could not run.
    static QStringList fields(const QString &capture, const QStringList &names, QString *error);
    // The packets tshark marks as malformed or with an expert entry, one summary line each.
    static QStringList problems(const QString &capture, QString *error);
};
