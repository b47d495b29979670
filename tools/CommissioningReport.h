#pragma once

#include "TrendLog.h"
#include "model/SnapshotComparison.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One line of a hood's page: "volume flow max :", "720", "m³/h".
struct ReportLine
{
    QString caption;
    QString value;
    QString unit;
    bool operator==(const ReportLine &) const = default;
};

// The settings of one page of the device window.
struct ReportSection
{
    QString title; // the page's caption, "Setpoints"
    QList<ReportLine> lines;
};

// What a hood's page says of it.
struct ReportHood
{
    enum class Match {
        NoReference, // no reference snapshot was given
        Matches,     // no value differs from the reference
        Differs,     // some value differs
        NotCompared, // no values were read (offline, or the read failed)
    };

    QString objectName; // "Lab2/Floor3/Hood7"
    QString name;       // "Hood7"
    QString programId;
    QString neuronId;
    int subnet = 0;
    int node = 0;
    QString state;           // as the status bar shows it, "Cnfg Online"
    bool valuesRead = false; // the device's values were read; else `unread` says why
    QString unread;

    QList<ReportLine> identity; // name, program ID, ... as lines
    QList<ReportSection> settings;
    QList<ReportLine> live;
    QStringList alarms; // what is in alarm or fault now; empty when nothing
    std::optional<SnapshotComparison> comparison;
    QList<TrendTick> trend; // the last minutes the plug-in sampled, when it did

    Match match = Match::NoReference;
    // "matches", "differs (2 of 40 values)", "not compared: …", "no reference".
    QString matchText() const;
    // "none" or the alarms joined by "; ".
    QString alarmText() const;
};

// A commissioning report as plain data: a title page, a page per hood and a summary, ready for a
// painter (ReportPdf) or the summary's CSV. Built from the values an object server gives, without widgets.
class CommissioningReport
{
public:
    struct Identity
    {
        QString objectName;
        QString name;
        QString programId;
        QString neuronId;
        int subnet = 0;
        int node = 0;
        QString state;
        bool configuredOnline = false;
    };

    QString site;      // the system's name
    QString network;   // "Lab2"
    QString subsystem; // "Floor3"
    QString technician;
    QDateTime madeAt;
    qint16 flowUnit = 0;
    std::optional<Snapshot> reference;
    QList<ReportHood> hoods;

    // A hood whose 53 values (table order, as the object server formats them) were read. With a reference
    // the values are compared with it.
    static ReportHood hoodWithValues(const Identity &identity, const QStringList &values, qint16 flowUnit,
                                     const std::optional<Snapshot> &reference);
    // A hood whose values were not read, and why ("Cnfg Offline: not configured online", a read error).
    static ReportHood hoodWithoutValues(const Identity &identity, const QString &why,
                                        const std::optional<Snapshot> &reference);

    // The ticks of the last `minutes` before the newest one, for the picture on a hood's page.
    static QList<TrendTick> lastMinutes(const QList<TrendTick> &ticks, int minutes = 10);

    // "Lab2/Floor3".
    QString subsystemPath() const { return network + QLatin1Char('/') + subsystem; }
    // "Snapshot [---VMAX---] of Hood7 saved …, file …", or empty without a reference.
    QString referenceText() const;

    struct SummaryRow
    {
        QString hood;
        QString state;
        QString alarms;
        QString reference;
    };
    static QStringList summaryHeader();
    QList<SummaryRow> summary() const;
    // The summary as comma-separated text: a title line, the header and one line per hood.
    QString csv() const;

    // Every hood was compared with the reference and matches it (true without a reference).
    bool allMatch() const;
};
