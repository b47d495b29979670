#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One data point of a comparison between a saved snapshot and the device's values now.
struct ComparisonRow
{
    int index = -1;     // NvCpTable index
    QString name;       // "UCPTsetVmax"
    QString caption;    // "volume flow max :"
    QString saved;      // as shown: volume flows in the flow unit, other values as the device gives them
    QString now;        // likewise
    QString difference; // now against saved ("+72", "item 4 set"); empty when equal
    QString unit;
    bool compared = true; // false for output variables, which change by the second
    bool differs = false; // compared, and different beyond the display resolution
};

// One snapshot section of a parameter file, as a comparison starts from it.
struct Snapshot
{
    QString file;
    QString section;    // "---VMAX---", ..., "parameters"
    QString dateTime;   // the section's "DateTime"; empty when it has none
    QString deviceName; // "Name" of the section "DEVICE"
    // How the file's bytes were read: UTF-8, or (a file that is not UTF-8, as Windows tools write them
    // in the ANSI code page) Windows-1252, which reads Latin-1 text alike.
    enum class Encoding { Utf8, Windows1252 } encoding = Encoding::Utf8;
    QStringList values; // the 53 data point texts, in table order
};

// The device a snapshot is compared with, as the object server names it now.
struct ComparedDevice
{
    QString objectName; // "Lab2/Floor3/Hood7"
    QString name;       // its Name, "Hood7"
    QString state;      // its state as the status bar shows it, "Cnfg Online"
    bool configuredOnline = false;
};

// A saved snapshot against the device's values now: every configuration property and input variable
// with both values and their difference in the unit shown, those that differ first; the output
// variables listed apart and never counted. Two values differ when they differ beyond their display
// resolution (the decimals their texts carry): "5.23" and "5.230" are equal, "5.23" and "5.24" are not.
class SnapshotComparison
{
public:
    // The snapshot sections of a parameter file: "---VMAX---", "---VMIN---", "---REDUCED---",
    // "---EMERGENCY---", then the customer's "parameters".
    static QStringList sections();
    // The section a command-line argument names, without regard to case: "VMAX" or "---VMAX---" give
    // "---VMAX---", "parameters" (or "customer") gives "parameters"; anything else the empty text.
    static QString sectionFromArgument(const QString &argument);
    // "File: …" as the text form says it: the path, and the encoding when it is not UTF-8.
    static QString fileText(const Snapshot &snapshot);

    // Reads one snapshot section. A file that is not UTF-8 is read as Windows-1252. Throws SnapshotError
    // when the file cannot be read, is not a text file (a NUL byte, or bytes that are neither UTF-8 nor
    // Windows-1252), has no such section, or its section lacks data point values.
    static Snapshot read(const QString &file, const QString &section);

    // Why comparing the snapshot with the device would mislead, empty when nothing speaks against it:
    // the file's "DEVICE" names another device (a wrong file), or the device is not configured online
    // (the object server's values are not what the device holds). A file that names no device is taken
    // as the device's own.
    static QString mismatch(const Snapshot &saved, const ComparedDevice &device);

    // Compares; `now` holds the 53 texts the device holds, in table order; `device` is the device they
    // come from, named in the heading of the text form.
    SnapshotComparison(Snapshot saved, const QStringList &now, qint16 flowUnit, ComparedDevice device = {});

    const Snapshot &snapshot() const { return m_snapshot; }
    const ComparedDevice &device() const { return m_device; }
    // "Lab2/Floor3/Hood7 (Cnfg Online)", or empty when no device was named.
    QString deviceText() const;
    QString unitText() const;
    // The compared rows, those that differ first (each group in table order), then the output variables.
    const QList<ComparisonRow> &rows() const { return m_rows; }
    int differences() const { return m_differences; }
    int comparedCount() const { return m_compared; }
    // Configuration properties and inputs that had no value when the snapshot was saved, or have none
    // now (the field's initial text "<name>:"): shown, not compared.
    int withoutValue() const { return m_withoutValue; }
    // "2 of 40 values differ" or "No value differs (40 compared)", with "; 3 without a value to compare"
    // where there are such.
    QString summary() const;
    // A heading ("Snapshot ---VMAX--- of Hood7 saved …, file …", the device compared with and its
    // state, and what speaks against the comparison when it was made anyway), the summary and aligned
    // columns; a "*" marks each row that differs. For the console and the clipboard.
    QString text() const;
    // When the comparison was made (the device's values read).
    const QDateTime &comparedAt() const { return m_comparedAt; }
    // What a saved comparison is of: "Comparison of Lab2/Floor3/Hood7 (Cnfg Online) with snapshot
    // [---VMAX---] of Hood7 saved …, compared 2026-12-17 10:41:07".
    QString title() const;
    // A title line (title(), one field), one header line and one line per row: data point, caption,
    // saved, now, difference, unit, compared, differs. Fields are quoted where they hold commas (bit
    // lists), quotes or line breaks.
    QString csv() const;

    // Whether two value texts differ beyond their display resolution.
    static bool differ(const QString &saved, const QString &now);
    // The difference as shown: signed numbers per part ("+72", "-0.05", "+2 0"), the items of a bit list
    // that changed ("item 4 set, item 7 cleared"), "changed" for other texts; empty when they do not differ.
    static QString difference(const QString &saved, const QString &now);

private:
    Snapshot m_snapshot;
    ComparedDevice m_device;
    QDateTime m_comparedAt;
    qint16 m_flowUnit = 0;
    QList<ComparisonRow> m_rows;
    int m_differences = 0;
    int m_compared = 0;
    int m_withoutValue = 0;
};
