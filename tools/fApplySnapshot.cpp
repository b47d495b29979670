/*
 * Lets the user carry one snapshot section of a parameter file to other hoods of a subsystem, as a
 * preview of the changes or as an apply, through SnapshotApply. refresh reads the chosen section
 * and rebuilds the hood list. Preview and Apply both go through runOver. runOver checks the inputs
 * in carrier(), walks the checked rows in list order, and records one HoodOutcome per hood in
 * m_outcomes, which showOutcome then displays. Because processEvents runs during a run, m_running
 * guards against a second run starting. m_stop and m_closeWhenDone carry Stop and close requests
 * from the event loop into the running loop, and an ExclusiveWork scope keeps the plug-in's other
 * work out until the run ends.
 */
#include "fApplySnapshot.h"

#include "model/ApplyGroups.h"
#include "model/FieldTable.h"
#include "model/FlowUnit.h"
#include "model/SnapshotError.h"
#include "platform/core/LnsError.h"
#include "platform/ui/ExclusiveWork.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Column indices of m_lstHoods; the HoodPath column also carries the check box that chosenHoods
// reads.
enum HoodColumn { HoodPath, HoodState, HoodResult };
// Column indices of m_lstPreview, in the order of its header labels and of the values showOutcome
// puts in each row.
enum PreviewColumn {
    PreviewHood,
    PreviewName,
    PreviewCaption,
    PreviewNow,
    PreviewSaved,
    PreviewDifference,
    PreviewUnit
};
} // namespace

fApplySnapshot::fApplySnapshot(QString parameterFile, const QString &section, qint16 flowUnit,
                               SystemSource system, QStringList subsystemPath, QWidget *parent)
    : QWidget(parent), m_parameterFile(std::move(parameterFile)), m_flowUnit(flowUnit),
      m_system(std::move(system)), m_subsystemPath(std::move(subsystemPath))
{
    setObjectName(QStringLiteral("fApplySnapshot"));
    setWindowFlags(Qt::Window);
    setWindowTitle(QStringLiteral("Apply snapshot to other hoods - ") +
                   m_subsystemPath.join(QLatin1Char('/')));

    m_comSection = new QComboBox(this);
    m_comSection->setObjectName(QStringLiteral("comSection"));
    m_comSection->addItems(SnapshotComparison::sections());
    // indexOf gives -1 for a section that is not listed, and std::max turns that into the first
    // entry; e.g. an unknown section gives -1, so index 0 is selected.
    m_comSection->setCurrentIndex(
        std::max(0, static_cast<int>(SnapshotComparison::sections().indexOf(section))));
    auto *sectionCaption = new QLabel(QStringLiteral("&snapshot :"), this);
    sectionCaption->setBuddy(m_comSection);
    m_lblSnapshot = new QLabel(this);
    m_lblSnapshot->setObjectName(QStringLiteral("lblSnapshot"));
    m_lblSnapshot->setWordWrap(true);
    m_lblSnapshot->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_lstHoods = new QTreeWidget(this);
    m_lstHoods->setObjectName(QStringLiteral("lstHoods"));
    m_lstHoods->setHeaderLabels({QStringLiteral("hood"), QStringLiteral("state"), QStringLiteral("result")});
    m_lstHoods->setRootIsDecorated(false);
    // Only the result column stretches, so long result texts take the spare width while path and
    // state stay sized to their contents.
    m_lstHoods->header()->setSectionResizeMode(HoodResult, QHeaderView::Stretch);
    m_lstHoods->header()->setStretchLastSection(true);

    auto *groups = new QGroupBox(QStringLiteral("settings carried (pages)"), this);
    auto *groupLayout = new QGridLayout(groups);
    int position = 0;
    // One check box per ApplyGroup, in ApplyGroups::all() order; the "group" property keeps the
    // group name for chosenGroups, because the box shows the page caption instead.
    for (const ApplyGroup &group : ApplyGroups::all()) {
        auto *check = new QCheckBox(FieldTable::pageCaptions().at(group.page), groups);
        check->setObjectName(QStringLiteral("chkGroup_") + group.name);
        check->setProperty("group", group.name);
        check->setChecked(group.byDefault);
        if (!group.byDefault)
            check->setToolTip(
                QStringLiteral("The hood's own sensor and actuator calibration: carried only when "
                               "chosen."));
        // Four boxes per grid row: position 5 goes to row 1, column 1.
        groupLayout->addWidget(check, position / 4, position % 4);
        m_chkGroups.append(check);
        ++position;
    }

    m_lstPreview = new QTreeWidget(this);
    m_lstPreview->setObjectName(QStringLiteral("lstPreview"));
    m_lstPreview->setHeaderLabels({QStringLiteral("hood"), QStringLiteral("data point"),
                                   QStringLiteral("caption"), QStringLiteral("now"),
                                   QStringLiteral("snapshot"), QStringLiteral("difference"),
                                   QStringLiteral("unit")});
    m_lstPreview->setRootIsDecorated(false);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    // With range 0..1 and value 0, the bar shows empty until runOver sets the range to the number
    // of chosen hoods.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_lblSummary = new QLabel(this);
    m_lblSummary->setObjectName(QStringLiteral("lblSummary"));
    m_lblSummary->setWordWrap(true);

    m_cmdPreview = new QPushButton(QStringLiteral("&Preview"), this);
    m_cmdPreview->setObjectName(QStringLiteral("cmdPreview"));
    m_cmdApply = new QPushButton(QStringLiteral("&Apply"), this);
    m_cmdApply->setObjectName(QStringLiteral("cmdApply"));
    m_cmdStop = new QPushButton(QStringLiteral("S&top"), this);
    m_cmdStop->setObjectName(QStringLiteral("cmdStop"));
    m_cmdStop->setEnabled(false);
    m_cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto *top = new QHBoxLayout;
    top->addWidget(sectionCaption);
    top->addWidget(m_comSection);
    top->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdPreview);
    buttons->addWidget(m_cmdApply);
    buttons->addWidget(m_cmdStop);
    buttons->addStretch();
    buttons->addWidget(m_cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_lblSnapshot);
    layout->addWidget(m_lstHoods, 2);
    layout->addWidget(groups);
    layout->addWidget(m_lstPreview, 3);
    layout->addWidget(m_progress);
    layout->addWidget(m_lblSummary);
    layout->addLayout(buttons);
    resize(820, 640);

    // Connected after the initial index is set, so the constructor's own refresh at its end is the
    // first one.
    connect(m_comSection, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_cmdPreview, &QPushButton::clicked, this, [this] { preview(); });
    connect(m_cmdApply, &QPushButton::clicked, this, [this] { apply(); });
    // Stop only sets the flag. The running loop reads it through the stop callback handed to
    // SnapshotApply::run, and this slot can run mid-run because the loop calls processEvents.
    connect(m_cmdStop, &QPushButton::clicked, this, [this] { m_stop = true; });
    connect(m_cmdClose, &QPushButton::clicked, this, &QWidget::close);
    refresh();
}

void fApplySnapshot::refresh()
{
    // runOver indexes m_hoods by row while it runs, so rebuilding the lists then would break
    // m_hoods.at(row); a refresh during a run is ignored.
    if (m_running)
        return;
    m_lstHoods->clear();
    m_lstPreview->clear();
    m_hoods.clear();
    m_outcomes.clear();
    m_progress->setValue(0);
    m_lblSummary->clear();
    // A SnapshotError leaves m_snapshot empty and puts its description in lblSnapshot; carrier
    // later repeats that text when asked to run.
    try {
        m_snapshot = SnapshotComparison::read(m_parameterFile, m_comSection->currentText());
        m_lblSnapshot->setText(
            QStringLiteral("Snapshot [%1]%2%3, file %4")
                .arg(m_snapshot->section,
                     m_snapshot->deviceName.isEmpty() ? QString()
                                                      : QStringLiteral(" of ") + m_snapshot->deviceName,
                     m_snapshot->dateTime.isEmpty() ? QString()
                                                    : QStringLiteral(" saved ") + m_snapshot->dateTime,
                     SnapshotComparison::fileText(*m_snapshot)));
    } catch (const SnapshotError &error) {
        m_snapshot.reset();
        m_lblSnapshot->setText(error.description());
    }
    if (m_snapshot) {
        // A carrier with no points is enough to list the hoods; the chosen groups matter only when
        // carrier() builds the one that runs.
        const SnapshotApply carry(*m_snapshot, {}, m_flowUnit);
        try {
            // A missing system source and a null system both end as an LnsError, which the summary
            // reports like any other failure to list the hoods.
            const lns::SystemPtr system = m_system ? m_system() : nullptr;
            if (!system)
                throw LnsError(91, QStringLiteral("No network is open"));
            m_hoods = carry.hoodsOf(system, m_subsystemPath);
        } catch (const LnsError &error) {
            m_lblSummary->setText(QStringLiteral("The hoods of %1 cannot be listed: %2")
                                      .arg(m_subsystemPath.join(QLatin1Char('/')), error.description()));
        }
    }
    // Rows are added in m_hoods order, so a row index in m_lstHoods is also the index into m_hoods
    // that runOver uses.
    for (const ApplyHood &hood : std::as_const(m_hoods)) {
        auto *item = new QTreeWidgetItem(
            m_lstHoods, {hood.path, hood.notReached.isEmpty() ? hood.state : hood.notReached});
        const bool choosable = hood.notReached.isEmpty() && hood.online;
        // A hood that is not online cannot take a snapshot: its values in the database are not what it holds.
        item->setFlags(choosable ? item->flags() | Qt::ItemIsUserCheckable
                                 : item->flags() & ~Qt::ItemIsEnabled);
        item->setCheckState(HoodPath, choosable ? Qt::Checked : Qt::Unchecked);
        if (!choosable)
            item->setText(HoodResult, QStringLiteral("cannot be chosen: not configured online"));
    }
    for (int column = 0; column < m_lstHoods->columnCount(); ++column)
        m_lstHoods->resizeColumnToContents(column);
    // The "no other hood" note appears only when the snapshot was read, listing raised no error
    // and the list came back empty.
    if (m_lblSummary->text().isEmpty() && m_snapshot && m_hoods.isEmpty())
        m_lblSummary->setText(QStringLiteral("%1 has no other hood of this plug-in.")
                                  .arg(m_subsystemPath.join(QLatin1Char('/'))));
    // Re-enables the controls, which refresh leaves in the idle state whatever happened above.
    setRunning(false);
}

QStringList fApplySnapshot::chosenGroups() const
{
    QStringList names;
    // Names come back in check box order, from the "group" property rather than the shown caption.
    for (const QCheckBox *check : m_chkGroups) {
        if (check->isChecked())
            names.append(check->property("group").toString());
    }
    return names;
}

QList<int> fApplySnapshot::chosenHoods() const
{
    QList<int> rows;
    // Returns row indices in list order; because of how refresh fills the list, they index m_hoods
    // directly.
    for (int row = 0; row < m_lstHoods->topLevelItemCount(); ++row) {
        if (m_lstHoods->topLevelItem(row)->checkState(HoodPath) == Qt::Checked)
            rows.append(row);
    }
    return rows;
}

// Checks the snapshot first, then the groups, then the hoods. The first check that fails writes
// its reason in the summary and returns nullopt, so runOver stops before any hood is touched.
std::optional<SnapshotApply> fApplySnapshot::carrier()
{
    if (!m_snapshot) {
        m_lblSummary->setText(QStringLiteral("No snapshot to carry: ") + m_lblSnapshot->text());
        return std::nullopt;
    }
    const QStringList groups = chosenGroups();
    if (groups.isEmpty()) {
        m_lblSummary->setText(QStringLiteral("Choose the settings to carry."));
        return std::nullopt;
    }
    if (chosenHoods().isEmpty()) {
        m_lblSummary->setText(QStringLiteral("Choose the hoods to carry the snapshot to."));
        return std::nullopt;
    }
    return SnapshotApply(*m_snapshot, ApplyGroups::points(groups), m_flowUnit);
}

void fApplySnapshot::preview()
{
    runOver(true);
}

bool fApplySnapshot::apply()
{
    // During a run this returns false at once; otherwise the result is whether m_outcomes holds
    // any outcome after runOver.
    if (m_running)
        return false;
    runOver(false);
    return !m_outcomes.isEmpty();
}

// Disables every control that feeds a run while it goes, and enables Stop only then; Close stays
// enabled and closeEvent handles it.
void fApplySnapshot::setRunning(bool running)
{
    m_running = running;
    m_cmdPreview->setEnabled(!running);
    m_cmdApply->setEnabled(!running);
    m_cmdStop->setEnabled(running);
    m_comSection->setEnabled(!running);
    m_lstHoods->setEnabled(!running);
    for (QCheckBox *check : std::as_const(m_chkGroups))
        check->setEnabled(!running);
}

void fApplySnapshot::runOver(bool preview)
{
    if (m_running)
        return;
    // Checked before carrier(), so busy work leaves the hood and group choices unchecked and
    // reports only that it is busy.
    if (ExclusiveWork::busy()) {
        m_lblSummary->setText(
            QStringLiteral("The plug-in is busy with other work; try again when it has finished."));
        return;
    }
    const std::optional<SnapshotApply> carry = carrier();
    if (!carry)
        return;
    // The plug-in's other work (a director's command, the device window's apply) waits for this.
    const ExclusiveWork::Scope busy;
    // The rows are taken once; m_lstHoods is disabled by setRunning, so the check states cannot
    // change during the run.
    const QList<int> rows = chosenHoods();
    m_outcomes.clear();
    m_lstPreview->clear();
    m_stop = false;
    setRunning(true);
    // With 3 chosen hoods the range is 0..3, and the value rises to i + 1 after each hood.
    m_progress->setRange(0, static_cast<int>(rows.size()));
    m_progress->setValue(0);
    m_lblSummary->setText(preview ? QStringLiteral("Comparing…") : QStringLiteral("Applying…"));
    const auto progress = [this](const SnapshotApply::Progress &step) {
        QString text = step.path + QStringLiteral(": ");
        switch (step.stage) {
        case SnapshotApply::Progress::Stage::Comparing:
            text += QStringLiteral("comparing");
            break;
        case SnapshotApply::Progress::Stage::Writing:
            // step.value counts from zero and is shown from one: value 0 with valueCount 12 reads
            // "writing 1 of 12 (name)".
            text += QStringLiteral("writing %1 of %2 (%3)")
                        .arg(step.value + 1)
                        .arg(step.valueCount)
                        .arg(step.name);
            break;
        case SnapshotApply::Progress::Stage::ReadingBack:
            text += QStringLiteral("reading back");
            break;
        case SnapshotApply::Progress::Stage::Done:
            text += QStringLiteral("done");
            break;
        }
        m_lblSummary->setText(text);
        // The window answers while a hood does: the user can stop, move or look.
        QCoreApplication::processEvents();
    };
    const auto stop = [this] { return m_stop; };
    // i is the position among the chosen hoods, passed to run together with their count; row picks
    // the hood in m_hoods.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int row = rows.at(i);
        const HoodOutcome outcome = carry->run(m_hoods.at(row), preview, static_cast<int>(i),
                                               static_cast<int>(rows.size()), progress, stop);
        m_outcomes.append(outcome);
        showOutcome(row, outcome);
        m_progress->setValue(static_cast<int>(i + 1));
        QCoreApplication::processEvents();
        // The stopped outcome is recorded and shown before the loop ends; later chosen hoods get
        // no outcome and keep their earlier result text.
        if (outcome.result == HoodOutcome::Result::Stopped)
            break;
    }
    for (int column = 0; column < m_lstPreview->columnCount(); ++column)
        m_lstPreview->resizeColumnToContents(column);
    // The summary reads status 0 as nothing to change, 1 as values that differ, and any other
    // value as hoods that could not be reached or compared.
    const int status = SnapshotApply::exitStatus(m_outcomes);
    QString summary;
    // The stopped hood is not counted as done: stopping in the third of 5 hoods leaves 3 outcomes,
    // which reads "Stopped after 2 of 5 hoods."
    if (!m_outcomes.isEmpty() && m_outcomes.last().result == HoodOutcome::Result::Stopped)
        summary = QStringLiteral("Stopped after %1 of %2 hoods.").arg(m_outcomes.size() - 1).arg(rows.size());
    else if (preview)
        summary = status == 0 ? QStringLiteral("Every chosen hood holds the snapshot's values already.")
                  : status == 1
                      ? QStringLiteral("Some hoods would change: see the preview; Apply writes them.")
                      : QStringLiteral("Some hoods could not be compared: see their result.");
    else
        summary = status == 0 ? QStringLiteral("Every chosen hood holds the snapshot's values now.")
                  : status == 1
                      ? QStringLiteral("Some values still differ: see the result of each hood.")
                      : QStringLiteral("Some hoods could not be reached or compared: see their result.");
    m_lblSummary->setText(summary + QStringLiteral(" Volume flows in ") + unitText(m_flowUnit) +
                          QLatin1Char('.'));
    setRunning(false);
    // closeEvent set this during the run; close now goes through because setRunning(false) has
    // cleared m_running.
    if (m_closeWhenDone) {
        m_closeWhenDone = false;
        close();
    }
}

void fApplySnapshot::showOutcome(int row, const HoodOutcome &outcome)
{
    if (QTreeWidgetItem *item = m_lstHoods->topLevelItem(row)) {
        const QString line = outcome.line();
        // The outcome's line begins with the hood path; dropping the path and the two characters
        // after it leaves the result text. For a 5-character path, the text from index 7 on is
        // kept.
        const QString result = line.mid(outcome.hood.path.size() + 2);
        item->setText(HoodResult, result);
        item->setToolTip(HoodResult, result);
    }
    // One preview row per change, each tagged with its hood path so the rows of several hoods can
    // be told apart in one list.
    for (const ApplyChange &change : outcome.changes) {
        auto *item =
            new QTreeWidgetItem(m_lstPreview, {outcome.hood.path, change.name, change.caption, change.now,
                                               change.saved, change.difference, change.unit});
        item->setToolTip(PreviewSaved, change.saved);
    }
}

void fApplySnapshot::closeEvent(QCloseEvent *event)
{
    // Closed while it works: it stops before the next value, and closes once it has.
    if (m_running) {
        m_stop = true;
        m_closeWhenDone = true;
        // Ignoring the event keeps the window open; runOver calls close() again once its loop has
        // ended.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
