/*
 * Runs tshark on a capture file and returns its output lines. fields and problems only build the
 * arguments. The shared run adds -n and the checksum preferences, waits up to a minute and reports
 * failure through the error pointer.
 */
#include "Tshark.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

QStringList run(const QStringList &args, QString *error)
{
    // A missing tshark comes back as an error text, which callers use to fail the test rather than
    // skip it.
    const QString tshark = Tshark::program();
    if (tshark.isEmpty()) {
        *error = QStringLiteral("tshark is not installed (scripts/test installs the Debian package tshark)");
        return {};
    }
    QProcess process;
    // The capture is read only; the preferences make a wrong IP or UDP checksum an expert entry.
    process.start(tshark, QStringList{QStringLiteral("-n"), QStringLiteral("-o"),
                                      QStringLiteral("ip.check_checksum:TRUE"), QStringLiteral("-o"),
                                      QStringLiteral("udp.check_checksum:TRUE")} +
                              args);
    // A timeout, a crash and a nonzero exit all give an empty list, with the exit code and
    // standard error in the message.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("tshark failed (%1): %2")
                     .arg(process.exitCode())
                     .arg(QString::fromUtf8(process.readAllStandardError()));
        return {};
    }
    // Success clears the error, so the caller can always read it after the call.
    error->clear();
    // Empty lines are dropped, so a capture with no matching packet gives an empty list and an
    // empty error.
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

QString Tshark::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("tshark"));
}

QStringList Tshark::fields(const QString &capture, const QStringList &names, QString *error)
{
    // Each name gets its own -e, so the fields on a line follow the order of names, separated by
    // |.
    QStringList args{QStringLiteral("-r"), capture,
                     QStringLiteral("-T"), QStringLiteral("fields"),
                     QStringLiteral("-E"), QStringLiteral("separator=|")};
    for (const QString &name : names)
        args << QStringLiteral("-e") << name;
    return run(args, error);
}

QStringList Tshark::problems(const QString &capture, QString *error)
{
    // -Y is a display filter, so each matching packet prints as tshark's one-line summary.
    return run(
        {QStringLiteral("-r"), capture, QStringLiteral("-Y"), QStringLiteral("_ws.malformed || _ws.expert")},
        error);
}
