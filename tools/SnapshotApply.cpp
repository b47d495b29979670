/*
 * Compares chosen configuration properties of devices with a saved snapshot through the object
 * server and, unless previewing, writes the differing values and reads them back. hoodsOf turns a
 * path into hoods, each filled in by describe with its name, state and whether it is of the
 * plug-in's program. run takes one hood through compare, the writes and a second compare, and
 * collects everything in a HoodOutcome. compare converts flow values to the display unit for
 * showing, while the writes send the snapshot's own text. exitStatus folds all outcomes into one
 * process status, and HoodOutcome::line turns one outcome into its result line.
 */
#include "SnapshotApply.h"

#include "DeviceStateText.h"
#include "model/ConvertFlow.h"
#include "model/DataPointCaption.h"
#include "model/FieldTable.h"
#include "model/NvCpTable.h"
#include "platform/core/LnsError.h"
#include "platform/lns/ChangeOutcome.h"

#include <QLocale>

namespace {
// Built on first use and shared by every call afterwards.
const NvCpTable &table()
{
    static const NvCpTable names;
    return names;
}

QString joined(const QStringList &names)
{
    return names.join(QStringLiteral(", "));
}

// plural(1, "value", "values") gives "1 value", plural(3, …) gives "3 values".
QString plural(qsizetype count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(count == 1 ? one : many));
}
} // namespace

QString HoodOutcome::line() const
{
    QString text = hood.path + QStringLiteral(": ");
    switch (result) {
    case Result::NotReached:
        return text + QStringLiteral("not reached: ") + reason;
    case Result::Stopped:
        // Empty lists mean the stop came before any value was tried, as run's first stop check
        // leaves them.
        if (written.isEmpty() && notWritten.isEmpty())
            return text + QStringLiteral("stopped before it");
        // The total adds written, refused and not written names: 2 written, 1 refused and 2 not
        // written give "stopped after writing 2 of 5 values (A, B); not written: D, E".
        return text + QStringLiteral("stopped after writing %1 of %2 values%3; not written: %4")
                          .arg(written.size())
                          .arg(written.size() + refused.size() + notWritten.size())
                          .arg(written.isEmpty() ? QString()
                                                 : QStringLiteral(" (") + joined(written) + QLatin1Char(')'),
                               joined(notWritten));
    case Result::Matches:
    case Result::Differs:
        break;
    }
    // A preview writes nothing, so its line only lists the names compare found.
    if (preview) {
        if (changes.isEmpty())
            return text + QStringLiteral("unchanged (matches the snapshot)");
        QStringList names;
        for (const ApplyChange &change : changes)
            names.append(change.name);
        return text + QStringLiteral("would change %1 (%2)").arg(changes.size()).arg(joined(names));
    }
    if (changes.isEmpty() && remaining.isEmpty())
        return text + QStringLiteral("unchanged (matches the snapshot)");
    QStringList parts;
    if (!written.isEmpty())
        parts.append(QStringLiteral("applied %1 (%2)").arg(written.size()).arg(joined(written)));
    if (!refused.isEmpty())
        parts.append(
            QStringLiteral("refused %1: %2").arg(refused.size()).arg(refused.join(QStringLiteral("; "))));
    if (!unanswered.isEmpty())
        parts.append(QStringLiteral("not answered: %1").arg(joined(unanswered)));
    if (remaining.isEmpty()) {
        parts.append(QStringLiteral("matches the snapshot"));
    } else {
        QStringList names;
        for (const ApplyChange &change : remaining)
            names.append(change.name);
        // The verb agrees with the count: one value left gives "1 value still differs", three give
        // "3 values still differ".
        parts.append(QStringLiteral("%1 still differ%2 (%3)")
                         .arg(plural(remaining.size(), "value", "values"),
                              remaining.size() == 1 ? QStringLiteral("s") : QString(), joined(names)));
    }
    return text + parts.join(QStringLiteral("; "));
}

SnapshotApply::SnapshotApply(Snapshot snapshot, QList<int> points, qint16 flowUnit)
    : m_snapshot(std::move(snapshot)), m_points(std::move(points)), m_flowUnit(flowUnit)
{}

QString SnapshotApply::programId()
{
    // The program of the one command the plug-in registers (Framework::SupportedCommands).
    return QStringLiteral("9000B3500A040440");
}

ApplyHood SnapshotApply::describe(const lns::AppDevicePtr &device, const QString &path)
{
    ApplyHood hood;
    hood.path = path;
    hood.device = device;
    try {
        hood.name = device->Name();
        // A device of another program keeps a reason, so run reports it as not reached without
        // touching its properties.
        if (device->ProgramId().compare(programId(), Qt::CaseInsensitive) != 0) {
            hood.notReached = QStringLiteral("not a device of program %1 (its program is %2)")
                                  .arg(programId(), device->ProgramId());
            return hood;
        }
        const int state = device->State();
        hood.state = DeviceStateText::of(state);
        // Only this state counts as online; run refuses a hood in any other.
        hood.online = state == lns::StateConfiguredOnline;
    } catch (const LnsError &error) {
        // A state that cannot be read is not taken as online.
        hood.notReached = QStringLiteral("its state cannot be read: %1").arg(error.description());
    }
    return hood;
}

QList<ApplyHood> SnapshotApply::hoodsOf(const lns::SystemPtr &system, const QStringList &path) const
{
    const QString prefix = path.join(QLatin1Char('/'));
    // At least two parts are needed: "Net/Lab2" selects every device of the plug-in's program in
    // Lab2, and "Net/Lab2/Hood8" the one device Hood8.
    if (path.size() < 2 || !system)
        throw LnsError(20005, QStringLiteral("\"%1\" names no subsystem").arg(prefix));
    QList<ApplyHood> hoods;
    if (path.size() >= 3) {
        // With a device path, the subsystem is the part before the last; the device is described
        // whatever its program, so a foreign one comes back with a reason.
        const lns::SubsystemPtr subsystem = system->Subsystems()->ItemByName(path.at(path.size() - 2));
        hoods.append(describe(subsystem->AppDevices()->ItemByName(path.last()), prefix));
        return hoods;
    }
    const lns::SubsystemPtr subsystem = system->Subsystems()->ItemByName(path.last());
    const lns::AppDevicesPtr devices = subsystem->AppDevices();
    // The collection is indexed from 1 up to Count inclusive.
    for (int index = 1; index <= devices->Count(); ++index) {
        const lns::AppDevicePtr device = devices->Item(index);
        if (device->ProgramId().compare(programId(), Qt::CaseInsensitive) != 0)
            continue;
        // The hood the snapshot comes from already holds it; named as a device it is compared too.
        if (!m_snapshot.deviceName.isEmpty() &&
            device->Name().compare(m_snapshot.deviceName.trimmed(), Qt::CaseInsensitive) == 0)
            continue;
        hoods.append(describe(device, prefix + QLatin1Char('/') + device->Name()));
    }
    return hoods;
}

QList<ApplyChange> SnapshotApply::compare(const ApplyHood &hood) const
{
    const lns::ConfigPropertiesPtr properties = hood.device->Interface()->ConfigProperties();
    QList<ApplyChange> changes;
    for (int index : m_points) {
        const NvCpRecord &record = table()[index];
        QString now;
        try {
            // The error is rethrown with the property's name in front, so the caller can tell
            // which value failed; one unreadable value ends the whole comparison.
            now = properties->ItemByKey(record.lnsKey)->Value();
        } catch (const LnsError &error) {
            throw LnsError(error.number(),
                           QStringLiteral("%1 cannot be read: %2").arg(record.name, error.description()));
        }
        // An index the snapshot lacks yields an empty text and is skipped below.
        const QString saved = m_snapshot.values.value(index).trimmed();
        // A value that had not arrived when the snapshot was saved is its field's initial text, the
        // name and ":": there is nothing to carry.
        if (saved.isEmpty() || saved == record.name + QLatin1Char(':'))
            continue;
        // Whether they differ is decided on the device's own texts, before any unit conversion.
        if (!SnapshotComparison::differ(saved, now.trimmed()))
            continue;
        const int field = FieldTable::fieldOfDataPoint(index);
        const bool flow = field >= 0 && FieldTable::showsFlow(field);
        auto shown = [this, flow](const QString &text) {
            // Flow fields are converted from device units to the chosen flow unit with the C
            // locale, so now and saved show in the same unit.
            return flow ? ConvertFlow(text.trimmed(), FlowDirection::ToDisplay, m_flowUnit, QLocale::c())
                        : text.trimmed();
        };
        ApplyChange change;
        change.index = index;
        change.name = record.name;
        change.caption = DataPointCaption::of(index);
        change.now = shown(now);
        change.saved = shown(saved);
        change.difference = SnapshotComparison::difference(change.now, change.saved);
        change.unit = field >= 0 ? FieldTable::unit(field, m_flowUnit) : QString();
        changes.append(change);
    }
    return changes;
}

HoodOutcome SnapshotApply::run(const ApplyHood &hood, bool preview, int hoodIndex, int hoodCount,
                               const ProgressFunction &progress, const StopFunction &stop) const
{
    HoodOutcome outcome;
    outcome.hood = hood;
    outcome.preview = preview;
    Progress step;
    step.hood = hoodIndex;
    step.hoodCount = hoodCount;
    step.path = hood.path;
    // The lambda holds step by reference, so each stage goes out with the counters set just before
    // it.
    auto report = [&progress, &step](Progress::Stage stage) {
        step.stage = stage;
        if (progress)
            progress(step);
    };
    // Checked once before anything is read; the empty lists make line() say "stopped before it".
    if (stop && stop()) {
        outcome.result = HoodOutcome::Result::Stopped;
        return outcome;
    }
    // Each early return with a reason leaves result at its default, NotReached.
    if (!hood.notReached.isEmpty() || !hood.device) {
        outcome.reason = hood.notReached.isEmpty() ? QStringLiteral("no such device") : hood.notReached;
        return outcome;
    }
    if (!hood.online) {
        // The object server's values of a hood that is not online are not what it holds.
        outcome.reason = QStringLiteral("%1, not configured online").arg(hood.state);
        return outcome;
    }
    report(Progress::Stage::Comparing);
    try {
        outcome.changes = compare(hood);
    } catch (const LnsError &error) {
        outcome.reason = QStringLiteral("error %1: %2").arg(error.number()).arg(error.description());
        return outcome;
    }
    // In a preview the comparison is the answer: Differs when something would change, Matches
    // otherwise.
    if (preview || outcome.changes.isEmpty()) {
        outcome.result =
            outcome.changes.isEmpty() ? HoodOutcome::Result::Matches : HoodOutcome::Result::Differs;
        report(Progress::Stage::Done);
        return outcome;
    }

    lns::ConfigPropertiesPtr properties;
    try {
        // Fetched again for the writes; a failure here ends as not reached, keeping the changes
        // already found.
        properties = hood.device->Interface()->ConfigProperties();
    } catch (const LnsError &error) {
        outcome.reason = QStringLiteral("error %1: %2").arg(error.number()).arg(error.description());
        return outcome;
    }
    step.valueCount = static_cast<int>(outcome.changes.size());
    for (qsizetype i = 0; i < outcome.changes.size(); ++i) {
        const ApplyChange &change = outcome.changes.at(i);
        // A stop lists the change at i and every later one as not written: with 5 changes and a
        // stop at i = 2, the first two were tried and three go to notWritten.
        if (stop && stop()) {
            for (qsizetype rest = i; rest < outcome.changes.size(); ++rest)
                outcome.notWritten.append(outcome.changes.at(rest).name);
            outcome.result = HoodOutcome::Result::Stopped;
            return outcome;
        }
        step.value = static_cast<int>(i);
        step.name = change.name;
        report(Progress::Stage::Writing);
        const NvCpRecord &record = table()[change.index];
        try {
            // The snapshot's own text, in the device's units; checked against a change since compare().
            properties->ItemByKey(record.lnsKey)->setValue(m_snapshot.values.value(change.index).trimmed());
            outcome.written.append(change.name);
        } catch (const LnsError &error) {
            // Sent and never answered: the device may hold either value; the read back tells.
            if (lns::errors::isOutcomeUnknown(error))
                outcome.unanswered.append(change.name);
            else if (error.description().startsWith(change.name))
                outcome.refused.append(error.description());
            else
                outcome.refused.append(change.name + QStringLiteral(": ") + error.description());
        }
    }

    report(Progress::Stage::ReadingBack);
    try {
        // The same points are compared again, so a refused or unanswered value that did not take
        // shows up in remaining.
        outcome.remaining = compare(hood);
    } catch (const LnsError &error) {
        // What went is said all the same.
        outcome.reason = QStringLiteral("applied %1 (%2), but not read back: error %3: %4")
                             .arg(outcome.written.size())
                             .arg(joined(outcome.written))
                             .arg(error.number())
                             .arg(error.description());
        // The result stays NotReached although values went; the reason names what was written.
        return outcome;
    }
    outcome.result =
        outcome.remaining.isEmpty() ? HoodOutcome::Result::Matches : HoodOutcome::Result::Differs;
    report(Progress::Stage::Done);
    return outcome;
}

int SnapshotApply::exitStatus(const QList<HoodOutcome> &outcomes)
{
    // The first NotReached or Stopped returns 2 at once; Differs only raises the status to 1; an
    // empty list gives 0.
    int status = 0;
    for (const HoodOutcome &outcome : outcomes) {
        if (outcome.result == HoodOutcome::Result::NotReached ||
            outcome.result == HoodOutcome::Result::Stopped)
            return 2;
        if (outcome.result == HoodOutcome::Result::Differs)
            status = 1;
    }
    return status;
}
