#pragma once

#include "model/SnapshotComparison.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// "Compare with snapshot…": one snapshot section of the device's parameter file against the values the
// device holds now, every configuration property and input variable with both values and the
// difference in the flow unit shown, those that differ first and marked; the output variables apart.
// "Copy" puts the comparison on the clipboard as text, "Save as CSV…" writes it to a file. A window of
// its own, not modal; it compares again when another section is chosen or "Refresh" is pressed. It names
// the device compared and its state; a snapshot of another device, or a device that is not configured
// online, is compared only when the user says so to a question (asked again when the reason changes).
class fCompare : public QWidget
{
    Q_OBJECT
public:
    // The 53 values the device holds now, in table order.
    using DeviceValues = std::function<QStringList()>;
    // The device the values come from, as it stands now.
    using DeviceIdentity = std::function<ComparedDevice()>;

    fCompare(QString parameterFile, const QString &section, qint16 flowUnit, DeviceValues deviceValues,
             DeviceIdentity device, QWidget *parent = nullptr);

    // The question asked before a comparison that would mislead; its text starts with this.
    static QString mismatchQuestion() { return QStringLiteral("This comparison may mislead: "); }

    QComboBox *comSection() const { return m_comSection; }
    QLabel *lblFile() const { return m_lblFile; }
    QLabel *lblDevice() const { return m_lblDevice; }
    QLabel *lblSummary() const { return m_lblSummary; }
    QTreeWidget *lstValues() const { return m_lstValues; }
    QPushButton *cmdRefresh() const { return m_cmdRefresh; }
    QPushButton *cmdCopy() const { return m_cmdCopy; }
    QPushButton *cmdSaveCsv() const { return m_cmdSaveCsv; }
    QPushButton *cmdClose() const { return m_cmdClose; }

    // The comparison shown; none when the snapshot could not be read (lblSummary says why).
    const std::optional<SnapshotComparison> &comparison() const { return m_comparison; }
    QString section() const;
    // Reads the chosen section again and compares it with the device's values now.
    void refresh();
    // "Copy": the comparison as text on the clipboard.
    void copy();
    // "Save as CSV…": asks for a file and writes the comparison there (UTF-8 with a byte order mark, as
    // spreadsheets expect); false when the user cancelled or the file could not be written (that is said).
    bool saveCsv();

private:
    void fill(const SnapshotComparison &comparison);

    QString m_parameterFile;
    qint16 m_flowUnit;
    DeviceValues m_deviceValues;
    DeviceIdentity m_device;
    // What speaks against the comparison that the user chose to compare anyway.
    QString m_acceptedMismatch;
    std::optional<SnapshotComparison> m_comparison;
    QComboBox *m_comSection;
    QLabel *m_lblFile;
    QLabel *m_lblDevice;
    QLabel *m_lblSaved;
    QLabel *m_lblSummary;
    QTreeWidget *m_lstValues;
    QPushButton *m_cmdRefresh;
    QPushButton *m_cmdCopy;
    QPushButton *m_cmdSaveCsv;
    QPushButton *m_cmdClose;
};
