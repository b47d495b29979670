#include "ApplyCommand.h"

#include "CommandDispatch.h"
#include "model/ApplyGroups.h"
#include "model/FlowUnit.h"
#include "model/NvCpTable.h"
#include "model/PlugInSettings.h"
#include "model/SnapshotComparison.h"
#include "model/SnapshotError.h"
#include "platform/core/LnsError.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "tools/SnapshotApply.h"

#include <QHash>
#include <QTextStream>
#include <csignal>

namespace {
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int failed(const QString &reason)
{
    err() << "zx01 --apply: " << reason << Qt::endl;
    return ApplyCommand::NotReached;
}

void onSignal(int)
{
    ApplyCommand::stopRequested().store(true);
}

// Catches SIGINT and SIGTERM while it lives; the handlers before it come back after.
class StopSignals
{
public:
    StopSignals()
    {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_int);
        sigaction(SIGTERM, &action, &m_term);
    }
    ~StopSignals()
    {
        sigaction(SIGINT, &m_int, nullptr);
        sigaction(SIGTERM, &m_term, nullptr);
    }
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

private:
    struct sigaction m_int = {};
    struct sigaction m_term = {};
};

// The comparison of one hood as the output shows it.
QString changesText(const HoodOutcome &outcome)
{
    QStringList lines;
    lines.append(QStringLiteral("%1 (%2): %3")
                     .arg(outcome.hood.path, outcome.hood.state,
                          outcome.changes.isEmpty()
                              ? QStringLiteral("no value differs")
                              : QStringLiteral("%1 value%2 to change")
                                    .arg(outcome.changes.size())
                                    .arg(outcome.changes.size() == 1 ? QString() : QStringLiteral("s"))));
    for (const ApplyChange &change : outcome.changes) {
        lines.append(QStringLiteral("  %1 %2 %3 -> %4 %5 (%6)")
                         .arg(change.name.leftJustified(18),
                              (QLatin1Char('"') + change.caption + QLatin1Char('"')), change.now,
                              change.saved, change.unit, change.difference)
                         .replace(QStringLiteral("  ("), QStringLiteral(" (")));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
} // namespace

std::atomic<bool> &ApplyCommand::stopRequested()
{
    static std::atomic<bool> flag{false};
    return flag;
}

bool ApplyCommand::requested(const QStringList &args)
{
    return !args.isEmpty() && args.first().compare(QLatin1String("--apply"), Qt::CaseInsensitive) == 0;
}

QString ApplyCommand::usage()
{
    return QStringLiteral(
               "usage: zx01 --apply FILE SECTION TARGET... [--only GROUP...] [--dry-run]\n"
               "Carries a snapshot of a parameter file (SECTION: VMAX, VMIN, REDUCED, EMERGENCY or "
               "parameters)\n"
               "to hoods. TARGET is a device NETWORK/SUBSYSTEM/DEVICE, or a subsystem NETWORK/SUBSYSTEM: "
               "every\n"
               "hood of this plug-in in it but the one the snapshot was saved from. For each hood the "
               "values\n"
               "that differ are listed (volume flows in the plug-in's flow unit), then written as the "
               "device\n"
               "window's Apply writes them (a value another user changed since it was read is refused), "
               "read\n"
               "back and compared again. --dry-run lists and writes nothing. Only hoods configured online "
               "are\n"
               "compared. Ctrl+C stops before the next hood or value and says which values were written.\n"
               "GROUP is a page of the device window; without --only all but aiao are carried:\n") +
           ApplyGroups::helpText() +
           QStringLiteral(
               "Never carried: UCPTtimeLoop and UCPTversion (shown only) and the input variables.\n"
               "Exit status: 0 when every hood holds the snapshot's values now (after --dry-run: "
               "held them\n"
               "already), 1 when some value differs, 2 when a hood could not be reached or "
               "compared, the\n"
               "work was stopped, or the command is wrong.\n");
}

int ApplyCommand::run(const QStringList &arguments)
{
    QStringList args = arguments;
    const bool preview = args.removeAll(QStringLiteral("--dry-run")) > 0;
    QStringList groups;
    if (const qsizetype only = args.indexOf(QStringLiteral("--only")); only >= 0) {
        // "--only setpoints alarm" or "--only setpoints,alarm".
        for (const QString &word : args.mid(only + 1))
            groups += word.split(QLatin1Char(','), Qt::SkipEmptyParts);
        args = args.mid(0, only);
        if (groups.isEmpty())
            return failed(QStringLiteral("--only names no group (%1)")
                              .arg(ApplyGroups::defaultNames().join(QStringLiteral(", "))));
    }
    for (const QString &group : std::as_const(groups)) {
        if (!ApplyGroups::find(group)) {
            QStringList names;
            for (const ApplyGroup &known : ApplyGroups::all())
                names.append(known.name);
            return failed(QStringLiteral("\"%1\" is not a group (%2)")
                              .arg(LnsError::nameInText(group), names.join(QStringLiteral(", "))));
        }
    }
    if (args.size() < 3) {
        err() << usage();
        return NotReached;
    }
    const QString &file = args.at(0);
    const QString section = SnapshotComparison::sectionFromArgument(args.at(1));
    if (section.isEmpty())
        return failed(QStringLiteral("\"%1\" is not a snapshot section (VMAX, VMIN, REDUCED, EMERGENCY or "
                                     "parameters)")
                          .arg(LnsError::nameInText(args.at(1))));
    QList<QStringList> targets;
    for (const QString &target : args.mid(2)) {
        const QStringList path = CommandDispatch::SplitObjectPath(target);
        if (path.size() < 2 || path.size() > 3)
            return failed(
                QStringLiteral("\"%1\" names neither a device NETWORK/SUBSYSTEM/DEVICE nor a subsystem "
                               "NETWORK/SUBSYSTEM")
                    .arg(LnsError::nameInText(target)));
        targets.append(path);
    }
    Snapshot snapshot;
    try {
        snapshot = SnapshotComparison::read(file, section);
    } catch (const SnapshotError &error) {
        return failed(error.description());
    }

    const qint16 unit = flowUnit();
    const SnapshotApply apply(snapshot, ApplyGroups::points(groups), unit);
    stopRequested().store(false);
    const StopSignals catching;

    out() << QStringLiteral("Snapshot [%1]%2%3, file %4\n")
                 .arg(snapshot.section,
                      snapshot.deviceName.isEmpty() ? QString()
                                                    : QStringLiteral(" of ") + snapshot.deviceName,
                      snapshot.dateTime.isEmpty() ? QString() : QStringLiteral(" saved ") + snapshot.dateTime,
                      SnapshotComparison::fileText(snapshot))
          << QStringLiteral("Carried: %1 (%2 configuration properties); volume flows in %3%4\n\n")
                 .arg((groups.isEmpty() ? ApplyGroups::defaultNames() : groups).join(QStringLiteral(", ")))
                 .arg(apply.points().size())
                 .arg(unitText(unit), preview ? QStringLiteral("; dry run: nothing is written") : QString());
    out().flush();

    lns::EmbeddedObjectServer server;
    QList<ApplyHood> hoods;
    try {
        server.Open();
        QHash<QString, lns::SystemPtr> systems;
        for (const QStringList &path : std::as_const(targets)) {
            const QString name = path.join(QLatin1Char('/'));
            try {
                lns::SystemPtr &system = systems[path.first()];
                if (!system) {
                    const lns::NetworkPtr network = server.Networks()->Item(path.first());
                    network->Open();
                    system = network->Systems()->Item(1);
                    system->Open();
                }
                const QList<ApplyHood> found = apply.hoodsOf(system, path);
                if (found.isEmpty())
                    err() << "zx01 --apply: " << name << ": no other hood of this plug-in" << Qt::endl;
                for (const ApplyHood &hood : found) {
                    const bool again =
                        std::any_of(hoods.cbegin(), hoods.cend(), [&hood](const ApplyHood &known) {
                            return known.path.compare(hood.path, Qt::CaseInsensitive) == 0;
                        });
                    if (!again)
                        hoods.append(hood);
                }
            } catch (const LnsError &error) {
                ApplyHood missing;
                missing.path = name;
                missing.notReached =
                    QStringLiteral("error %1: %2").arg(error.number()).arg(error.description());
                hoods.append(missing);
            }
        }
    } catch (const LnsError &error) {
        return failed(QStringLiteral("error %1: %2").arg(error.number()).arg(error.description()));
    }

    if (hoods.isEmpty())
        return failed(QStringLiteral("no hood to carry the snapshot to"));
    QList<HoodOutcome> outcomes;
    const int count = static_cast<int>(hoods.size());
    const auto progress = [](const SnapshotApply::Progress &step) {
        QString line = QStringLiteral("[%1/%2] %3: ").arg(step.hood + 1).arg(step.hoodCount).arg(step.path);
        switch (step.stage) {
        case SnapshotApply::Progress::Stage::Comparing:
            line += QStringLiteral("comparing");
            break;
        case SnapshotApply::Progress::Stage::Writing:
            line += QStringLiteral("writing %1 of %2 (%3)")
                        .arg(step.value + 1)
                        .arg(step.valueCount)
                        .arg(step.name);
            break;
        case SnapshotApply::Progress::Stage::ReadingBack:
            line += QStringLiteral("reading back");
            break;
        case SnapshotApply::Progress::Stage::Done:
            line += QStringLiteral("done");
            break;
        }
        err() << line << Qt::endl;
    };
    const auto stop = [] { return stopRequested().load(); };
    for (int index = 0; index < count; ++index) {
        HoodOutcome outcome = apply.run(hoods.at(index), preview, index, count, progress, stop);
        if (outcome.result != HoodOutcome::Result::NotReached &&
            outcome.result != HoodOutcome::Result::Stopped) {
            out() << changesText(outcome);
            out().flush();
        } else if (outcome.result == HoodOutcome::Result::Stopped && !outcome.changes.isEmpty()) {
            out() << changesText(outcome);
        }
        outcomes.append(outcome);
        if (outcome.result == HoodOutcome::Result::Stopped)
            break;
    }
    server.Close();

    out() << QStringLiteral("\nResult per hood:\n");
    for (const HoodOutcome &outcome : std::as_const(outcomes))
        out() << outcome.line() << '\n';
    if (outcomes.size() < count) {
        QStringList left;
        for (qsizetype index = outcomes.size(); index < count; ++index)
            left.append(hoods.at(index).path);
        out() << QStringLiteral("Stopped after %1 of %2 hoods; not started: %3\n")
                     .arg(outcomes.size() - 1)
                     .arg(count)
                     .arg(left.join(QStringLiteral(", ")));
    } else if (!outcomes.isEmpty() && outcomes.last().result == HoodOutcome::Result::Stopped) {
        out() << QStringLiteral("Stopped after %1 of %2 hoods\n").arg(outcomes.size() - 1).arg(count);
    }
    out().flush();
    return SnapshotApply::exitStatus(outcomes);
}
