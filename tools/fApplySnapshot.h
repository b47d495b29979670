#pragma once

#include "tools/SnapshotApply.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// "Apply snapshot to other hoods…": a snapshot of the device's parameter file carried to the other hoods
// of its subsystem. Lists the hoods with their state (those not configured online cannot be chosen),
// the groups of configuration properties (the device window's pages, the hood's own calibration left
// out by default), a preview of what would change on each chosen hood, and applies with a progress bar
// and a result per hood. A thin window over SnapshotApply, which zx01 --apply runs too. Events run
// while it works; "Stop" ends it before the next hood or value.
class fApplySnapshot : public QWidget
{
    Q_OBJECT
public:
    using SystemSource = std::function<lns::SystemPtr()>;

    // parameterFile: the device's parameter file; subsystemPath: "Lab2/Floor3".
    fApplySnapshot(QString parameterFile, const QString &section, qint16 flowUnit, SystemSource system,
                   QStringList subsystemPath, QWidget *parent = nullptr);

    QComboBox *comSection() const { return m_comSection; }
    QLabel *lblSnapshot() const { return m_lblSnapshot; }
    QTreeWidget *lstHoods() const { return m_lstHoods; }
    QList<QCheckBox *> chkGroups() const { return m_chkGroups; }
    QTreeWidget *lstPreview() const { return m_lstPreview; }
    QProgressBar *progress() const { return m_progress; }
    QLabel *lblSummary() const { return m_lblSummary; }
    QPushButton *cmdPreview() const { return m_cmdPreview; }
    QPushButton *cmdApply() const { return m_cmdApply; }
    QPushButton *cmdStop() const { return m_cmdStop; }
    QPushButton *cmdClose() const { return m_cmdClose; }

    // Reads the chosen section and lists the hoods of the subsystem with their state again.
    void refresh();
    // "Preview": what would change on each chosen hood.
    void preview();
    // "Apply": writes to the chosen hoods; false when nothing could be started.
    bool apply();
    // Whether a preview or an apply is running (events run meanwhile).
    bool running() const { return m_running; }
    const QList<HoodOutcome> &outcomes() const { return m_outcomes; }
    // The hoods listed, in list order.
    const QList<ApplyHood> &hoods() const { return m_hoods; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QStringList chosenGroups() const;
    QList<int> chosenHoods() const;
    std::optional<SnapshotApply> carrier();
    // Runs over the chosen hoods: a preview or an apply.
    void runOver(bool preview);
    void showOutcome(int row, const HoodOutcome &outcome);
    void setRunning(bool running);

    QString m_parameterFile;
    qint16 m_flowUnit;
    SystemSource m_system;
    QStringList m_subsystemPath;
    std::optional<Snapshot> m_snapshot;
    QList<ApplyHood> m_hoods;
    QList<HoodOutcome> m_outcomes;
    bool m_running = false;
    bool m_stop = false;
    bool m_closeWhenDone = false;
    QComboBox *m_comSection;
    QLabel *m_lblSnapshot;
    QTreeWidget *m_lstHoods;
    QList<QCheckBox *> m_chkGroups;
    QTreeWidget *m_lstPreview;
    QProgressBar *m_progress;
    QLabel *m_lblSummary;
    QPushButton *m_cmdPreview;
    QPushButton *m_cmdApply;
    QPushButton *m_cmdStop;
    QPushButton *m_cmdClose;
};
