#pragma once

#include "model/SnapshotComparison.h"
#include "platform/lns/LnsObjectServer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// A hood a snapshot is carried to, as the object server names it.
struct ApplyHood
{
    QString path;  // "Lab2/Floor3/Hood8"
    QString name;  // "Hood8"
    QString state; // "Cnfg Online", as the status bar says it
    bool online = false;
    lns::AppDevicePtr device;
    // Why the hood is not worked on although named (not of this plug-in's program, no such device);
    // empty when it is.
    QString notReached;
};

// One configuration property whose value a hood holds otherwise than the snapshot.
struct ApplyChange
{
    int index = -1;     // NvCpTable index
    QString name;       // "UCPTsetVmax"
    QString caption;    // "volume flow max :"
    QString now;        // as shown: volume flows in the flow unit
    QString saved;      // likewise: what the hood gets
    QString difference; // saved against now ("+72", "item 4 set")
    QString unit;
};

// What became of one hood.
struct HoodOutcome
{
    enum class Result {
        Matches,    // holds the snapshot's values now (nothing to write, or all written)
        Differs,    // some value still differs (refused, or would change in a preview)
        NotReached, // offline, not found, or a value could not be read: not compared
        Stopped,    // stopped by the user before or while it was written
    };
    ApplyHood hood;
    Result result = Result::NotReached;
    bool preview = false;
    QList<ApplyChange> changes;   // before writing
    QStringList written;          // names of the values written, in the order they went
    QStringList refused;          // "UCPTsetVmin: another user changed the value; it is now 120"
    QStringList unanswered;       // sent and never answered: read back to know
    QStringList notWritten;       // stopped: the changes that did not go
    QList<ApplyChange> remaining; // read back after writing
    QString reason;               // NotReached: why

    // The hood's result line: "Lab2/Floor3/Hood10: applied 3 (UCPTsetVmax, …); matches the snapshot".
    QString line() const;
};

// Carries the chosen configuration properties of a snapshot to hoods: for each, the comparison first,
// then (unless it is a preview) the values that differ written as the device window's apply writes them,
// each checked against another user's change since it was read, then read back and compared again. The
// work runs on the calling thread; a device on a LonTalk/IP channel lets events run while it answers.
class SnapshotApply
{
public:
    // Where the work stands, for a running count and a progress bar.
    struct Progress
    {
        enum class Stage { Comparing, Writing, ReadingBack, Done } stage = Stage::Comparing;
        int hood = 0; // 0-based, of hoodCount
        int hoodCount = 0;
        QString path;  // the hood's path
        int value = 0; // Writing: 0-based, of valueCount
        int valueCount = 0;
        QString name; // Writing: the value about to be written
    };
    using ProgressFunction = std::function<void(const Progress &)>;
    // Asked before each hood and before each value: true stops there.
    using StopFunction = std::function<bool()>;

    SnapshotApply(Snapshot snapshot, QList<int> points, qint16 flowUnit);

    const Snapshot &snapshot() const { return m_snapshot; }
    const QList<int> &points() const { return m_points; }

    // The hoods a target names in the open system: NETWORK/SUBSYSTEM/DEVICE the device (of any
    // program, which is then not reached), NETWORK/SUBSYSTEM every device of this plug-in's program in
    // the subsystem except the one the snapshot was saved from. Throws LnsError for a subsystem or
    // device that does not exist.
    QList<ApplyHood> hoodsOf(const lns::SystemPtr &system, const QStringList &path) const;
    // The hood as the object server has it now: name, state, whether it is of this plug-in's program.
    static ApplyHood describe(const lns::AppDevicePtr &device, const QString &path);
    // The program ID of the devices this plug-in configures.
    static QString programId();

    // The values of the chosen properties that differ on the hood. Reads them, which is what a later
    // write is checked against. Throws LnsError when one cannot be read.
    QList<ApplyChange> compare(const ApplyHood &hood) const;

    // One hood: compared, then (unless preview) written, read back and compared again.
    HoodOutcome run(const ApplyHood &hood, bool preview, int hoodIndex, int hoodCount,
                    const ProgressFunction &progress = {}, const StopFunction &stop = {}) const;

    // 0 when every hood matches the snapshot, 1 when some differ, 2 when some were not reached or the
    // work was stopped before all were done.
    static int exitStatus(const QList<HoodOutcome> &outcomes);

private:
    Snapshot m_snapshot;
    QList<int> m_points;
    qint16 m_flowUnit;
};
