#pragma once

#include <QDateTime>
#include <QLocale>
#include <QPair>
#include <QString>
#include <QStringList>

// The parameter file of one device: an INI file with the section "DEVICE" (the device's identity) and
// one snapshot section per operating point, each holding the save's "DateTime" and the raw texts of
// the 53 data points in table order. Written and read through the profile-file functions only.
class ParameterFile
{
public:
    using KeyValues = QList<QPair<QString, QString>>;

    static constexpr int SaveButtonCount = 4;
    static QString deviceSection() { return QStringLiteral("DEVICE"); }
    static QString customerSection() { return QStringLiteral("parameters"); }

    // The snapshot section of Save button 0..3 ("---VMAX---", "---VMIN---", "---REDUCED---",
    // "---EMERGENCY---"); for a customer every button writes "parameters".
    static QString sectionName(int button, bool customer);
    // The eleven keys of "DEVICE", in file order.
    static QStringList deviceKeys();
    // The keys of a snapshot section, in file order: "DateTime", then the 53 data point names.
    static QStringList snapshotKeys();
    // "dddd, mmm d yyyy - hh:mm:ss" in the user's language: "Thursday, May 8 2003 - 06:41:33".
    static QString dateTimeText(const QDateTime &time, const QLocale &locale = QLocale::system());

    enum SaveOutcome {
        Saved,    // the file holds the save
        NoFolder, // the network's folder does not exist: nothing written
        Failed,   // the file could not be read or written: it is as it was
    };
    struct SaveResult
    {
        SaveOutcome outcome = Failed;
        bool allKeys = true; // every key was written (a refused name or value is passed over)
        QString reason;      // why it failed
        bool saved() const { return outcome == Saved; }
    };
    // Writes the "DEVICE" keys, then the snapshot keys into their section, in the order given and by the
    // profile rules (a key that exists is replaced in place, a new one goes to the end of its section, a
    // new section to the end of the file). The file's content is changed in memory and replaces the file
    // in one atomic write, so the file holds either the whole save or none of it, also when the process
    // dies during the save, and nothing of the save is left anywhere else. Nothing is written when the
    // folder does not exist.
    static SaveResult save(const QString &path, const KeyValues &device, const QString &section,
                           const KeyValues &snapshot);

    // Whether the section holds a snapshot: a non-empty "nviMode" value.
    static bool holdsSnapshot(const QString &path, const QString &section);
};
