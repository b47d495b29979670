/*
 * Compares one snapshot section of a parameter file with the values a device holds now. refresh
 * reads the section, checks through SnapshotComparison::mismatch whether the snapshot suits the
 * device, may ask the user, and then builds m_comparison from the snapshot, the device values, the
 * flow unit and the device. fill shows that comparison in two groups of rows. copy and saveCsv
 * work from m_comparison and do nothing without it, and their buttons are enabled just when it
 * holds a comparison. m_acceptedMismatch keeps the last reason the user accepted, so refreshing
 * with the same reason does not ask again.
 */
#include "fCompare.h"

#include "model/SnapshotError.h"
#include "platform/core/AtomicFile.h"
#include "platform/ui/PromptService.h"
#include "window/PendingFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Column indices of m_lstValues; ColumnCount ends the list and gives the number of columns for the
// loops below.
enum Column { Mark, Name, Caption, Saved, Now, Difference, Unit, ColumnCount };

// The mark of a row that differs: a sign, so it reads without its colour.
const QString kDiffers = QStringLiteral("\u2260");
} // namespace

fCompare::fCompare(QString parameterFile, const QString &section, qint16 flowUnit, DeviceValues deviceValues,
                   DeviceIdentity device, QWidget *parent)
    : QWidget(parent), m_parameterFile(std::move(parameterFile)), m_flowUnit(flowUnit),
      m_deviceValues(std::move(deviceValues)), m_device(std::move(device))
{
    setObjectName(QStringLiteral("fCompare"));
    setWindowFlags(Qt::Window);
    // The identity source is called once here for the title; without a source the title ends after
    // the dash.
    setWindowTitle(QStringLiteral("Compare with snapshot - ") +
                   (m_device ? m_device().objectName : QString()));

    m_comSection = new QComboBox(this);
    m_comSection->setObjectName(QStringLiteral("comSection"));
    m_comSection->addItems(SnapshotComparison::sections());
    // indexOf gives -1 for an unlisted section, which std::max turns into the first entry.
    m_comSection->setCurrentIndex(
        std::max(0, static_cast<int>(SnapshotComparison::sections().indexOf(section))));
    auto *sectionCaption = new QLabel(QStringLiteral("&snapshot :"), this);
    sectionCaption->setBuddy(m_comSection);
    m_lblFile = new QLabel(this);
    m_lblFile->setObjectName(QStringLiteral("lblFile"));
    m_lblFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lblDevice = new QLabel(this);
    m_lblDevice->setObjectName(QStringLiteral("lblDevice"));
    m_lblDevice->setWordWrap(true);
    m_lblSaved = new QLabel(this);
    m_lblSaved->setObjectName(QStringLiteral("lblSaved"));
    m_lblSummary = new QLabel(this);
    m_lblSummary->setObjectName(QStringLiteral("lblSummary"));
    m_lblSummary->setWordWrap(true);
    QFont bold = m_lblSummary->font();
    bold.setBold(true);
    m_lblSummary->setFont(bold);

    m_lstValues = new QTreeWidget(this);
    m_lstValues->setObjectName(QStringLiteral("lstValues"));
    m_lstValues->setColumnCount(ColumnCount);
    m_lstValues->setHeaderLabels({QString(), QStringLiteral("data point"), QStringLiteral("caption"),
                                  QStringLiteral("saved"), QStringLiteral("now"),
                                  QStringLiteral("difference"), QStringLiteral("unit")});
    m_lstValues->setRootIsDecorated(false);
    m_lstValues->setUniformRowHeights(true);
    m_lstValues->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lstValues->header()->setStretchLastSection(false);
    m_lstValues->setMinimumSize(900, 480);

    m_cmdRefresh = new QPushButton(QStringLiteral("&Refresh"), this);
    m_cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    m_cmdCopy = new QPushButton(QStringLiteral("Copy"), this);
    m_cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    m_cmdSaveCsv = new QPushButton(QStringLiteral("Save as CSV…"), this);
    m_cmdSaveCsv->setObjectName(QStringLiteral("cmdSaveCsv"));
    m_cmdClose = new QPushButton(QStringLiteral("close"), this);
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto *column = new QVBoxLayout(this);
    auto *head = new QGridLayout;
    head->addWidget(sectionCaption, 0, 0);
    head->addWidget(m_comSection, 0, 1);
    head->setColumnStretch(2, 1);
    head->addWidget(m_lblFile, 1, 0, 1, 3);
    head->addWidget(m_lblSaved, 2, 0, 1, 3);
    head->addWidget(m_lblDevice, 3, 0, 1, 3);
    column->addLayout(head);
    column->addWidget(m_lblSummary);
    column->addWidget(m_lstValues, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdRefresh);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdCopy);
    buttons->addWidget(m_cmdSaveCsv);
    buttons->addWidget(m_cmdClose);
    column->addLayout(buttons);

    // Connected after the initial index is set, so the refresh at the end of the constructor is
    // the first.
    connect(m_comSection, &QComboBox::currentIndexChanged, this, &fCompare::refresh);
    connect(m_cmdRefresh, &QPushButton::clicked, this, &fCompare::refresh);
    connect(m_cmdCopy, &QPushButton::clicked, this, &fCompare::copy);
    connect(m_cmdSaveCsv, &QPushButton::clicked, this, &fCompare::saveCsv);
    connect(m_cmdClose, &QPushButton::clicked, this, &QWidget::close);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    refresh();
    // Sized after refresh so the window fits the filled list, whose minimum is 900 by 480; it is
    // centred only when a primary screen exists.
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

QString fCompare::section() const
{
    return m_comSection->currentText();
}

void fCompare::refresh()
{
    // Starts with the raw path; after a successful read it is replaced by the snapshot's file
    // text.
    m_lblFile->setText(QStringLiteral("file : ") + m_parameterFile);
    m_lstValues->clear();
    // Reset first, so a failed read or a declined question leaves no earlier comparison for Copy
    // or Save.
    m_comparison.reset();
    // Without an identity source a default ComparedDevice is used; the name shown falls back from
    // objectName to name when objectName is empty.
    const ComparedDevice device = m_device ? m_device() : ComparedDevice();
    const QString name = device.objectName.isEmpty() ? device.name : device.objectName;
    m_lblDevice->setText(
        QStringLiteral("device : ") + name +
        (device.state.isEmpty() ? QString() : QStringLiteral(" (") + device.state + QLatin1Char(')')));
    try {
        Snapshot snapshot = SnapshotComparison::read(m_parameterFile, section());
        const QString against = SnapshotComparison::mismatch(snapshot, device);
        // The question is asked only for a reason that differs from the one last accepted. If "X"
        // was accepted before, a refresh with "X" compares at once, while a new reason asks again.
        if (!against.isEmpty() && against != m_acceptedMismatch) {
            const PromptAnswer answer =
                Prompt::ask(mismatchQuestion() + against + QStringLiteral(".\n\nCompare anyway?"),
                            QStringLiteral("Compare with snapshot"), PromptButtons::YesNo,
                            PromptIcon::Warning, PromptAnswer::No);
            // Declining keeps m_acceptedMismatch as it was and returns before the enabling lines
            // at the end, so both buttons are disabled here and the list stays empty.
            if (answer != PromptAnswer::Yes) {
                m_lblSaved->clear();
                m_lblSummary->setText(QStringLiteral("Not compared: ") + against);
                m_cmdCopy->setEnabled(false);
                m_cmdSaveCsv->setEnabled(false);
                return;
            }
            m_acceptedMismatch = against;
        }
        // An accepted mismatch is noted on the device line at each refresh, not only when the
        // question was asked.
        if (!against.isEmpty())
            m_lblDevice->setText(m_lblDevice->text() + QStringLiteral(" - compared although ") + against);
        m_lblFile->setText(QStringLiteral("file : ") + SnapshotComparison::fileText(snapshot));
        // Without a values source an empty list is passed; the snapshot is moved in, since it is
        // not used again here.
        m_comparison.emplace(std::move(snapshot), m_deviceValues ? m_deviceValues() : QStringList(),
                             m_flowUnit, device);
    } catch (const SnapshotError &error) {
        m_lblSaved->clear();
        m_lblSummary->setText(QStringLiteral("Cannot compare: ") + error.description());
    }
    // Copy and Save as CSV are usable exactly when a comparison was built.
    m_cmdCopy->setEnabled(m_comparison.has_value());
    m_cmdSaveCsv->setEnabled(m_comparison.has_value());
    if (m_comparison)
        fill(*m_comparison);
}

void fCompare::fill(const SnapshotComparison &comparison)
{
    const Snapshot &saved = comparison.snapshot();
    m_lblSaved->setText(
        QStringLiteral("saved : %1%2")
            .arg(saved.dateTime.isEmpty() ? QStringLiteral("(no time)") : saved.dateTime,
                 saved.deviceName.isEmpty() ? QString() : QStringLiteral(", device ") + saved.deviceName));
    // The flow unit shown is the comparison's own unit text.
    m_lblSummary->setText(comparison.summary() + QStringLiteral(" (volume flows in ") +
                          comparison.unitText() + QLatin1Char(')'));

    QFont bold = m_lstValues->font();
    bold.setBold(true);
    // A group's caption spans the row from its first column, where a spanned row shows its text.
    auto *compared = new QTreeWidgetItem(m_lstValues, {QStringLiteral("configuration and inputs")});
    auto *outputs =
        new QTreeWidgetItem(m_lstValues, {QStringLiteral("output variables (live, not compared)")});
    // Group rows are enabled but not selectable, so a selection holds only value rows.
    for (QTreeWidgetItem *group : {compared, outputs}) {
        group->setFirstColumnSpanned(true);
        group->setFont(Mark, bold);
        group->setFlags(Qt::ItemIsEnabled);
    }
    for (const ComparisonRow &row : comparison.rows()) {
        // Each row goes under the compared group or the outputs group by row.compared, in the
        // order comparison.rows() gives.
        auto *item = new QTreeWidgetItem(row.compared ? compared : outputs,
                                         {row.differs ? kDiffers : QString(), row.name, row.caption,
                                          row.saved, row.now, row.difference, row.unit});
        // Full texts are put in the tooltip of every column, because the widths are capped below;
        // an empty caption reads "not shown".
        const QString tip =
            QStringLiteral("%1 (%2)\nsaved: %3\nnow: %4%5")
                .arg(row.name, row.caption.isEmpty() ? QStringLiteral("not shown") : row.caption, row.saved,
                     row.now,
                     row.difference.isEmpty() ? QString()
                                              : QStringLiteral("\ndifference: ") + row.difference);
        for (int c = 0; c < ColumnCount; ++c)
            item->setToolTip(c, tip);
        // Rows that differ are bold and tinted with the PendingFrame colours in every column,
        // besides the sign in Mark.
        if (row.differs) {
            for (int c = 0; c < ColumnCount; ++c) {
                item->setFont(c, bold);
                item->setBackground(c, PendingFrame::tint());
                item->setForeground(c, PendingFrame::tintText());
            }
        }
    }
    m_lstValues->expandAll();
    // Columns are first sized to their contents and then capped, so columns narrower than a cap
    // keep their width through std::min.
    for (int c = 0; c < ColumnCount; ++c)
        m_lstValues->resizeColumnToContents(c);
    // Saved, now and difference side by side: long texts (bit lists) are cut at a width that leaves
    // room for the others, and read whole in their tooltip or in the text form.
    const QFontMetrics metrics(bold);
    // Mark is as wide as the sign plus two average characters of margin.
    m_lstValues->setColumnWidth(Mark, metrics.horizontalAdvance(kDiffers) + 2 * metrics.averageCharWidth());
    const int character = metrics.averageCharWidth();
    // With an average character of 7 pixels, Caption is capped at 182 and Saved and Now at 105.
    m_lstValues->setColumnWidth(Caption, std::min(m_lstValues->columnWidth(Caption), 26 * character));
    for (int c : {int(Saved), int(Now)})
        m_lstValues->setColumnWidth(c, std::min(m_lstValues->columnWidth(c), 15 * character));
}

void fCompare::copy()
{
    if (m_comparison)
        QGuiApplication::clipboard()->setText(m_comparison->text());
}

bool fCompare::saveCsv()
{
    if (!m_comparison)
        return false;
    // The dialog starts in the folder of the parameter file.
    const QString path = PromptService::instance().chooseFile({QStringLiteral("Save as CSV"),
                                                               QFileInfo(m_parameterFile).absolutePath(),
                                                               QStringLiteral("CSV files (*.csv)"), true});
    // An empty path means the user cancelled; nothing is written.
    if (path.isEmpty())
        return false;
    QString error;
    // The file is written through AtomicFile; on failure the error text it reports goes into the
    // message shown to the user.
    if (AtomicFile::write(path, QByteArrayLiteral("\xEF\xBB\xBF") + m_comparison->csv().toUtf8(), &error))
        return true;
    Prompt::tell(QStringLiteral("The comparison could not be saved to ") + path + QStringLiteral(": ") +
                     error,
                 QStringLiteral("Compare with snapshot"), PromptIcon::Error);
    return false;
}
