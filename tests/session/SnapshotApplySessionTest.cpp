// Commissioning a floor: one hood's snapshot carried to the other hoods of its subsystem, by
// `zx01 --apply` and in-process, on the demo site with three more simulated hoods (Hood8 offline,
// Hood9 never commissioned).
#include "SessionFixture.h"
#include "model/ApplyGroups.h"
#include "model/NvCpTable.h"
#include "model/PlugInSettings.h"
#include "model/SnapshotComparison.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/lns/simulation/SimulationEngine.h"
#include "tests/support/Loopback.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WaitFor.h"
#include "tools/ParameterFileTool.h"
#include "tools/SnapshotApply.h"
#include "tools/ToolWindows.h"
#include "tools/fApplySnapshot.h"
#include "window/fMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>

namespace {
// The subsystem that every apply in these tests targets; hood paths are built from it.
const QString kFloor3 = QStringLiteral("Lab2/Floor3");

class SnapshotApplySessionTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // Three more hoods are added as commissioned, configured online, with the program id the
        // apply accepts, the same template and distinct node numbers. Starting alike, they hold
        // equal values and can all take the snapshot.
        for (const auto &[name, node] : {std::pair{"Hood10", 14}, {"Hood11", 15}, {"Hood12", 16}}) {
            ASSERT_TRUE(runTool(QStringLiteral("lns"),
                                {QStringLiteral("db"), QStringLiteral("device"), QStringLiteral("add"),
                                 kFloor3 + QLatin1Char('/') + QLatin1String(name),
                                 QStringLiteral("--program-id"), SnapshotApply::programId(),
                                 QStringLiteral("--template"), QStringLiteral("KELM ZX01"),
                                 QStringLiteral("--state"), QString::number(lns::StateConfiguredOnline),
                                 QStringLiteral("--subnet"), QStringLiteral("1"), QStringLiteral("--node"),
                                 QString::number(node), QStringLiteral("--commissioned")}));
        }
        // The fixture owns a second embedded object server, separate from the window's, opened on
        // Lab2's first system. cp() and valueOf() read values through it, the in-process applies
        // take their hoods from m_system, and m_server.faults() arms failures for them.
        m_server.Open();
        const lns::NetworkPtr network = m_server.Networks()->Item(QStringLiteral("Lab2"));
        network->Open();
        m_system = network->Systems()->Item(1);
        m_system->Open();
    }
    void TearDown() override
    {
        // The system pointer is dropped before its server closes.
        m_system.reset();
        m_server.Close();
        // The flow unit is a setting that outlives the test. It is reset here so that a test that
        // chose m³/h does not change the next test's preview.
        setFlowUnit(0);
        SessionFixture::TearDown();
    }

    // Finds the hood in Floor3 by name and its property by the LNS key of the table row named
    // `name`.
    lns::ConfigPropertyPtr cp(const QString &hood, const char *name)
    {
        const lns::AppDevicePtr device =
            m_system->Subsystems()->ItemByName(QStringLiteral("Floor3"))->AppDevices()->ItemByName(hood);
        return device->Interface()->ConfigProperties()->ItemByKey(
            kTable[kTable.indexOfName(QString::fromLatin1(name))].lnsKey);
    }
    QString valueOf(const QString &hood, const char *name) { return cp(hood, name)->Value(); }

    // A snapshot of Hood7 as saved from its window: Hood10's values (as every new hood holds them) but
    // for a new volume flow max and alarm delay, and a C value of Hood7's own.
    // `missing`: a value that had not arrived when the snapshot was saved (its field's initial text).
    QString writeSnapshot(const char *missing = nullptr)
    {
        // These three values are the snapshot's differences from a new hood. Under the default
        // groups only UCPTsetVmax and UCPTalarmDelayV are carried; the C value is carried only
        // when its group is chosen.
        QMap<QString, QString> changed{{QStringLiteral("UCPTsetVmax"), QStringLiteral("333")},
                                       {QStringLiteral("UCPTalarmDelayV"), QStringLiteral("17")},
                                       {QStringLiteral("UCPTcOnboard"), QStringLiteral("12.34")}};
        // A missing value is written as its name followed by a colon, the text a field holds
        // before its value arrives. For example, "UCPTsetVmin" is written as
        // "UCPTsetVmin=UCPTsetVmin:".
        if (missing)
            changed.insert(QString::fromLatin1(missing), QString::fromLatin1(missing) + QLatin1Char(':'));
        const lns::AppDevicePtr hood10 = m_system->Subsystems()
                                             ->ItemByName(QStringLiteral("Floor3"))
                                             ->AppDevices()
                                             ->ItemByName(QStringLiteral("Hood10"));
        // The command finds this section from the argument VMAX, accepted in either case. The
        // in-process reader is given the full name with its dashes.
        QString text = QStringLiteral("[---VMAX---]\nDateTime=Thursday, December 17 2026 - 10:00:00\n");
        for (const NvCpRecord &record : kTable) {
            QString value;
            // This guards the test's own premise: if a new hood already held a changed value,
            // nothing would be carried for it and the expected counts would be wrong.
            if (changed.contains(record.name)) {
                EXPECT_NE(valueOf(QStringLiteral("Hood10"), record.name.toLatin1().constData()),
                          changed.value(record.name))
                    << "the snapshot must differ from a new hood";
                value = changed.value(record.name);
            } else if (record.kind == NvCpKind::Cp) {
                value = hood10->Interface()->ConfigProperties()->ItemByKey(record.lnsKey)->Value();
            } else {
                value = QStringLiteral("0");
            }
            text += record.name + QLatin1Char('=') + value + QLatin1Char('\n');
        }
        // The [DEVICE] section names the hood the snapshot was saved from. hoodsOf leaves that
        // hood out, so Hood7 never appears among the targets.
        text += QStringLiteral("[DEVICE]\nName=Hood7\nprogramId=9000B3500A040440\n");
        const QString path = root.file(QStringLiteral("Lab2_Floor3_Hood7_1_12.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }

    // Every value row of the database with its version.
    QStringList rowVersions()
    {
        QStringList rows;
        // Reads every value row with its version, in a fixed order. Tests compare two reads to
        // show that an operation wrote no row.
        auto statement = admin().db().prepare(
            "SELECT device_id, kind, key, row_version FROM datapoint_values ORDER BY device_id, kind, key");
        while (statement.next())
            rows.append(QStringLiteral("%1/%2/%3: %4")
                            .arg(statement.integer(0))
                            .arg(statement.integer(1))
                            .arg(statement.integer(2))
                            .arg(statement.integer(3)));
        return rows;
    }

    static ToolRun apply(const QStringList &args)
    {
        return ToolRun::run(QStringLiteral("zx01"), QStringList{QStringLiteral("--apply")} + args);
    }
    // Returns the lines after the "Result per hood:" heading, without empty lines. The list is
    // empty when the heading is missing, as on a usage error.
    static QStringList resultLines(const ToolRun &run)
    {
        const QString text = run.outText();
        const qsizetype start = text.indexOf(QStringLiteral("Result per hood:\n"));
        return start < 0 ? QStringList()
                         : text.mid(start).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
    }

    // The named values with their LNS keys and kinds; cp() and writeSnapshot() look rows up in it.
    const NvCpTable kTable;
    lns::EmbeddedObjectServer m_server;
    lns::SystemPtr m_system;
};
} // namespace

TEST_F(SnapshotApplySessionTest, TheCommandCarriesTheSnapshotToEachHoodAndSaysWhatBecameOfIt)
{
    const QString snapshot = writeSnapshot();
    // Hood10's own C value is kept so the test can check that the default apply leaves it alone.
    const QString ownC = valueOf(QStringLiteral("Hood10"), "UCPTcOnboard");

    // A subsystem target covers every hood of Floor3 except Hood7. Exit code 2 comes from Hood8
    // and Hood9, which cannot be reached.
    const ToolRun first = apply({snapshot, QStringLiteral("VMAX"), kFloor3});
    EXPECT_EQ(first.exitCode, 2) << "Hood8 and Hood9 are not reached\n" << first.errText().toStdString();
    EXPECT_EQ(resultLines(first),
              (QStringList{
                  "Lab2/Floor3/Hood8: not reached: Cnfg Offline, not configured online",
                  "Lab2/Floor3/Hood9: not reached: Unconfigured, not configured online",
                  "Lab2/Floor3/Hood10: applied 2 (UCPTalarmDelayV, UCPTsetVmax); matches the snapshot",
                  "Lab2/Floor3/Hood11: applied 2 (UCPTalarmDelayV, UCPTsetVmax); matches the snapshot",
                  "Lab2/Floor3/Hood12: applied 2 (UCPTalarmDelayV, UCPTsetVmax); matches the snapshot",
              }))
        << first.outText().toStdString();
    // Progress is written to stderr; "[3/5]" is the hood's place among the five targets.
    EXPECT_TRUE(
        first.errText().contains(QStringLiteral("[3/5] Lab2/Floor3/Hood10: writing 2 of 2 (UCPTsetVmax)")))
        << first.errText().toStdString();
    for (const char *hood : {"Hood10", "Hood11", "Hood12"}) {
        EXPECT_EQ(valueOf(QString::fromLatin1(hood), "UCPTsetVmax"), QStringLiteral("333")) << hood;
        EXPECT_EQ(valueOf(QString::fromLatin1(hood), "UCPTalarmDelayV"), QStringLiteral("17")) << hood;
    }
    EXPECT_EQ(valueOf(QStringLiteral("Hood10"), "UCPTcOnboard"), ownC) << "the hood's own calibration stays";

    // The cases run in order, each on the values the previous one left. After the first apply only
    // the C value differs; the dry run with --only aiao reports it with exit 1, and the next case
    // writes it.
    const struct
    {
        QStringList args;
        int exitCode;
        QStringList results;
    } cases[] = {
        {{snapshot, "VMAX", "Lab2/Floor3/Hood10", "Lab2/Floor3/Hood11"},
         0,
         {"Lab2/Floor3/Hood10: unchanged (matches the snapshot)",
          "Lab2/Floor3/Hood11: unchanged (matches the snapshot)"}},
        {{snapshot, "vmax", "Lab2/Floor3/Hood10", "--only", "aiao", "--dry-run"},
         1,
         {"Lab2/Floor3/Hood10: would change 1 (UCPTcOnboard)"}},
        {{snapshot, "VMAX", "Lab2/Floor3/Hood10", "--only", "setpoints,aiao"},
         0,
         {"Lab2/Floor3/Hood10: applied 1 (UCPTcOnboard); matches the snapshot"}},
        {{snapshot, "VMAX", "Lab2/Floor3/Hood99", "Lab2/Floor3/Hood11"},
         2,
         {"Lab2/Floor3/Hood99: not reached: error 4005: Lab2/Floor3/Hood99", // number checked below
          "Lab2/Floor3/Hood11: unchanged (matches the snapshot)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const ToolRun run = apply(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errText().toStdString();
        const QStringList lines = resultLines(run);
        ASSERT_EQ(lines.size(), c.results.size()) << run.outText().toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The error number for an unknown hood is not part of the expected text, so only the
            // prefix of that line is compared.
            if (c.results.at(i).contains(QStringLiteral("Hood99")))
                EXPECT_TRUE(lines.at(i).startsWith(QStringLiteral("Lab2/Floor3/Hood99: not reached: error ")))
                    << lines.at(i).toStdString();
            else
                EXPECT_EQ(lines.at(i), c.results.at(i));
        }
    }
    // The third case carried the C value, so Hood10 now holds the snapshot's value.
    EXPECT_EQ(valueOf(QStringLiteral("Hood10"), "UCPTcOnboard"), QStringLiteral("12.34"));
}

TEST_F(SnapshotApplySessionTest, ADryRunListsTheChangesAndWritesNothing)
{
    // A value without a text in the snapshot is not carried.
    const QString snapshot = writeSnapshot("UCPTsetVmin");
    const QStringList before = rowVersions();
    const ToolRun run = apply({snapshot, QStringLiteral("VMAX"), kFloor3 + QStringLiteral("/Hood10"),
                               kFloor3 + QStringLiteral("/Hood11"), QStringLiteral("--dry-run")});
    // A dry run that finds changes exits with 1, the same status as a hood left differing.
    EXPECT_EQ(run.exitCode, 1) << run.errText().toStdString();
    EXPECT_EQ(rowVersions(), before) << "no row of the database was written";
    EXPECT_EQ(resultLines(run),
              (QStringList{"Lab2/Floor3/Hood10: would change 2 (UCPTalarmDelayV, UCPTsetVmax)",
                           "Lab2/Floor3/Hood11: would change 2 (UCPTalarmDelayV, UCPTsetVmax)"}));
    EXPECT_TRUE(run.outText().contains(QStringLiteral("dry run: nothing is written")))
        << run.outText().toStdString();
    // Neither the dry run nor the uncarried UCPTsetVmin changed Hood10's volume flow max.
    EXPECT_NE(valueOf(QStringLiteral("Hood10"), "UCPTsetVmax"), QStringLiteral("333"));
}

TEST_F(SnapshotApplySessionTest, TheCommandSaysWhyItCannotStart)
{
    const QString snapshot = writeSnapshot();
    const struct
    {
        QStringList args;
        const char *says;
    } cases[] = {
        {{}, "usage: zx01 --apply FILE SECTION TARGET..."},
        {{snapshot, "VMAX"}, "usage: zx01 --apply"},
        {{snapshot, "VMAX", kFloor3, "--only"}, "--only names no group"},
        {{snapshot, "VMAX", kFloor3, "--only", "actual"},
         "\"actual\" is not a group (setpoints, special, alarm"},
        {{snapshot, "DEVICE", kFloor3}, "\"DEVICE\" is not a snapshot section"},
        {{snapshot, "VMIN", kFloor3}, "has no section [---VMIN---]"},
        {{snapshot, "VMAX", "Lab2"}, "\"Lab2\" names neither a device"},
        {{snapshot, "VMAX", "Lab9/Floor3"}, "Lab9/Floor3: not reached: error "},
        {{snapshot, "VMAX", "Lab2/Floor4"}, "zx01 --apply: no hood to carry the snapshot to"},
    };
    // Floor4 exists but holds no hood, so the last case reaches "no hood to carry the snapshot to"
    // rather than an unknown-subsystem error. It is added after the cases are built and before any
    // of them runs.
    ASSERT_TRUE(runTool(QStringLiteral("lns"),
                        {QStringLiteral("db"), QStringLiteral("subsystem"), QStringLiteral("add"),
                         QStringLiteral("Lab2"), QStringLiteral("Floor4")}));
    const QStringList before = rowVersions();
    for (const auto &c : cases) {
        const ToolRun run = apply(c.args);
        // Every case exits with 2, whether it stopped on its arguments or on an unreachable
        // target.
        EXPECT_EQ(run.exitCode, 2) << c.says;
        // A target that cannot be reached is a hood's result; the rest stops the command before it starts.
        EXPECT_TRUE((run.errText() + run.outText()).contains(QString::fromUtf8(c.says)))
            << run.errText().toStdString() << run.outText().toStdString();
    }
    // None of the failed starts wrote a row.
    EXPECT_EQ(rowVersions(), before);
}

TEST_F(SnapshotApplySessionTest, AValueAnotherUserChangesDuringTheApplyIsRefusedWithTheReason)
{
    setFlowUnit(1); // m³/h
    // The in-process apply takes the snapshot's VMAX section, the default groups (points of an
    // empty group list) and the flow unit that the preview shows volume flows in.
    const SnapshotApply carry(SnapshotComparison::read(writeSnapshot(), QStringLiteral("---VMAX---")),
                              ApplyGroups::points({}), flowUnit());
    // Two path parts name a subsystem, and all its hoods are returned, unreachable ones included.
    const QList<ApplyHood> hoods =
        carry.hoodsOf(m_system, {QStringLiteral("Lab2"), QStringLiteral("Floor3")});
    QStringList paths;
    for (const ApplyHood &hood : hoods)
        paths.append(hood.path);
    ASSERT_EQ(paths, (QStringList{"Lab2/Floor3/Hood8", "Lab2/Floor3/Hood9", "Lab2/Floor3/Hood10",
                                  "Lab2/Floor3/Hood11", "Lab2/Floor3/Hood12"}))
        << "the hood the snapshot was saved from is left out";

    // The preview shows volume flows in the unit shown: 333 l/s is 1199 m³/h.
    const QList<ApplyChange> changes = carry.compare(hoods.at(3));
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(1).name, QStringLiteral("UCPTsetVmax"));
    EXPECT_EQ(changes.at(1).saved, QStringLiteral("1199"));
    EXPECT_EQ(changes.at(1).unit, QStringLiteral("m\u00B3/h"));

    // While Hood11's first value is written, another technician sets its volume flow max.
    bool changedByOther = false;
    // The progress callback runs inside carry.run at each stage. When Hood11's first value,
    // UCPTalarmDelayV at index 0, is being written, it sets that hood's UCPTsetVmax to 290 once
    // through the lns tool, so the second write finds the value changed.
    const auto other = [&](const SnapshotApply::Progress &step) {
        if (step.path.endsWith(QStringLiteral("Hood11")) &&
            step.stage == SnapshotApply::Progress::Stage::Writing && step.value == 0 && !changedByOther) {
            changedByOther =
                runTool(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("value"),
                                                QStringLiteral("set"), QStringLiteral("Lab2/Floor3/Hood11"),
                                                QStringLiteral("UCPTsetVmax"), QStringLiteral("290")});
        }
    };
    QList<HoodOutcome> outcomes;
    // Only Hood10, Hood11 and Hood12 (indices 2 to 4) are run; the index and the hood count feed
    // the progress numbering.
    for (int index = 2; index < hoods.size(); ++index)
        outcomes.append(carry.run(hoods.at(index), false, index, static_cast<int>(hoods.size()), other));
    ASSERT_TRUE(changedByOther);
    ASSERT_EQ(outcomes.size(), 3);
    EXPECT_EQ(outcomes.at(0).result, HoodOutcome::Result::Matches);
    const HoodOutcome &refused = outcomes.at(1);
    // Hood11 ends as Differs: one value was written and the other refused, with the value the
    // other user set reported and kept.
    EXPECT_EQ(refused.result, HoodOutcome::Result::Differs);
    EXPECT_EQ(refused.written, QStringList{QStringLiteral("UCPTalarmDelayV")});
    EXPECT_EQ(
        refused.line(),
        QStringLiteral("Lab2/Floor3/Hood11: applied 1 (UCPTalarmDelayV); refused 1: UCPTsetVmax: another "
                       "user changed the value; it is now 290; 1 value still differs (UCPTsetVmax)"));
    EXPECT_EQ(valueOf(QStringLiteral("Hood11"), "UCPTsetVmax"), QStringLiteral("290"))
        << "the other's value stays";
    EXPECT_EQ(outcomes.at(2).result, HoodOutcome::Result::Matches);
    // One Differs among Matches gives exit status 1, and Matches alone give 0.
    EXPECT_EQ(SnapshotApply::exitStatus(outcomes), 1);
    EXPECT_EQ(SnapshotApply::exitStatus({outcomes.at(0), outcomes.at(2)}), 0);
}

TEST_F(SnapshotApplySessionTest, AnInterruptedApplyNamesWhatWasWritten)
{
    // The section name is assembled into "---VMAX---", and flow unit 0 is used.
    const SnapshotApply carry(
        SnapshotComparison::read(writeSnapshot(), QStringLiteral("VMAX").prepend("---").append("---")),
        ApplyGroups::points({}), 0);
    // Three path parts name a single hood.
    const QList<ApplyHood> hoods =
        carry.hoodsOf(m_system, {QStringLiteral("Lab2"), QStringLiteral("Floor3"), QStringLiteral("Hood10")});
    ASSERT_EQ(hoods.size(), 1);
    // Stopped after the first value went: before the second.
    int writing = 0;
    // Counts the Writing stages reported. The stop test passed to run() turns true after the first
    // one, so the run stops before the second value.
    const auto count = [&writing](const SnapshotApply::Progress &step) {
        if (step.stage == SnapshotApply::Progress::Stage::Writing)
            ++writing;
    };
    const HoodOutcome outcome =
        carry.run(hoods.first(), false, 0, 1, count, [&writing] { return writing >= 1; });
    EXPECT_EQ(outcome.result, HoodOutcome::Result::Stopped);
    EXPECT_EQ(outcome.line(), QStringLiteral("Lab2/Floor3/Hood10: stopped after writing 1 of 2 values "
                                             "(UCPTalarmDelayV); not written: UCPTsetVmax"));
    EXPECT_EQ(valueOf(QStringLiteral("Hood10"), "UCPTalarmDelayV"), QStringLiteral("17"));
    EXPECT_NE(valueOf(QStringLiteral("Hood10"), "UCPTsetVmax"), QStringLiteral("333"));
    // A stopped hood gives exit status 2.
    EXPECT_EQ(SnapshotApply::exitStatus({outcome}), 2);

    // Stopped before a hood: nothing of it is touched.
    const HoodOutcome before = carry.run(hoods.first(), false, 0, 1, {}, [] { return true; });
    EXPECT_EQ(before.line(), QStringLiteral("Lab2/Floor3/Hood10: stopped before it"));
}

TEST_F(SnapshotApplySessionTest, TheWindowPreviewsAndAppliesToTheHoodsChosen)
{
    // Hood7's volume flow max was raised before its snapshot was saved from its window.
    ASSERT_TRUE(runTool(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("value"),
                                                QStringLiteral("set"), QStringLiteral("Lab2/Floor3/Hood7"),
                                                QStringLiteral("UCPTsetVmax"), QStringLiteral("333")}));
    setFlowUnit(1); // m³/h
    useMarker("tamaril");
    // A short simulation interval makes the window's values arrive quickly. WindowLive is awaited
    // for up to 10 s before the snapshot is saved.
    server().simulation().setInterval(10);
    startSession(QStringLiteral("Lab2/Floor3/Hood7"));
    api().setVisible(true);
    ZX_TRY_VERIFY(window().WindowLive, 10000);
    ToolWindows &tools = *ToolWindows::of(window());
    tools.parameterFile().saveSnapshot(0);

    auto *item = window().findChild<QAction *>(QStringLiteral("mnuApplySnapshot"));
    ASSERT_NE(item, nullptr);
    const QList<QAction *> menu = window().mnuDevice()->actions();
    // The apply item must sit directly after the comparison item in the device menu.
    EXPECT_EQ(menu.indexOf(item), menu.indexOf(window().mnuCompare()) + 1) << "right below the comparison";
    item->trigger();
    fApplySnapshot *dialog = tools.applySnapshot();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->comSection()->currentText(), QStringLiteral("---VMAX---"));

    // The other hoods of Floor3 with their state; those not online cannot be chosen.
    QTreeWidget *hoods = dialog->lstHoods();
    ASSERT_EQ(hoods->topLevelItemCount(), 5);
    const struct
    {
        const char *path;
        const char *state;
        bool choosable;
    } listed[] = {{"Lab2/Floor3/Hood8", "Cnfg Offline", false},
                  {"Lab2/Floor3/Hood9", "Unconfigured", false},
                  {"Lab2/Floor3/Hood10", "Cnfg Online", true},
                  {"Lab2/Floor3/Hood11", "Cnfg Online", true},
                  {"Lab2/Floor3/Hood12", "Cnfg Online", true}};
    for (int row = 0; row < 5; ++row) {
        const QTreeWidgetItem *hood = hoods->topLevelItem(row);
        EXPECT_EQ(hood->text(0), QString::fromUtf8(listed[row].path));
        EXPECT_EQ(hood->text(1), QString::fromUtf8(listed[row].state));
        EXPECT_EQ(hood->flags().testFlag(Qt::ItemIsEnabled), listed[row].choosable) << listed[row].path;
        // A hood that can be chosen is also checked by default, and one that cannot is shown
        // unchecked.
        EXPECT_EQ(hood->checkState(0) == Qt::Checked, listed[row].choosable) << listed[row].path;
    }
    hoods->topLevelItem(4)->setCheckState(0, Qt::Unchecked); // Hood12 stays as it is
    // Every group except aiao is on by default, so the C value is not offered.
    for (QCheckBox *group : dialog->chkGroups())
        EXPECT_EQ(group->isChecked(), group->property("group").toString() != QStringLiteral("aiao"));

    const QStringList before = rowVersions();
    dialog->cmdPreview()->click();
    EXPECT_EQ(rowVersions(), before) << "a preview writes nothing";
    QTreeWidget *preview = dialog->lstPreview();
    // Only Hood10 and Hood11 are listed, because Hood12 was unchecked. Each differs from the
    // snapshot only in UCPTsetVmax, which was saved from Hood7's values. In m³/h, 300 l/s × 3.6 =
    // 1080 and 333 l/s × 3.6 = 1198.8, shown as 1199.
    ASSERT_EQ(preview->topLevelItemCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const QTreeWidgetItem *change = preview->topLevelItem(row);
        EXPECT_EQ(change->text(0), QString::fromUtf8(listed[row + 2].path));
        EXPECT_EQ(change->text(1), QStringLiteral("UCPTsetVmax"));
        EXPECT_EQ(change->text(3), QStringLiteral("1080")); // 300 l/s
        EXPECT_EQ(change->text(4), QStringLiteral("1199")); // 333 l/s
        EXPECT_EQ(change->text(6), QStringLiteral("m\u00B3/h"));
    }
    EXPECT_EQ(hoods->topLevelItem(2)->text(2), QStringLiteral("would change 1 (UCPTsetVmax)"));

    // Events run while it applies: a timer due now fires before the apply has ended.
    bool ranMeanwhile = false;
    // A zero-delay timer fires only if the apply lets events run. It records running() at that
    // moment, so true shows the dialog was in the middle of an apply.
    QTimer::singleShot(0, dialog, [&] { ranMeanwhile = dialog->running(); });
    dialog->cmdApply()->click();
    EXPECT_TRUE(ranMeanwhile);
    EXPECT_FALSE(dialog->running());
    // The progress maximum is 2, one step per chosen hood, and the bar ends full.
    EXPECT_EQ(dialog->progress()->value(), dialog->progress()->maximum());
    EXPECT_EQ(dialog->progress()->maximum(), 2);
    EXPECT_EQ(hoods->topLevelItem(2)->text(2),
              QStringLiteral("applied 1 (UCPTsetVmax); matches the snapshot"));
    EXPECT_EQ(hoods->topLevelItem(3)->text(2),
              QStringLiteral("applied 1 (UCPTsetVmax); matches the snapshot"));
    // Hood12 was unchecked, so it has no result text and keeps 300.
    EXPECT_EQ(hoods->topLevelItem(4)->text(2), QString());
    EXPECT_EQ(
        dialog->lblSummary()->text(),
        QStringLiteral("Every chosen hood holds the snapshot's values now. Volume flows in m\u00B3/h."));
    EXPECT_EQ(valueOf(QStringLiteral("Hood10"), "UCPTsetVmax"), QStringLiteral("333"));
    EXPECT_EQ(valueOf(QStringLiteral("Hood11"), "UCPTsetVmax"), QStringLiteral("333"));
    EXPECT_EQ(valueOf(QStringLiteral("Hood12"), "UCPTsetVmax"), QStringLiteral("300"));

    // A screenshot of the dialog is saved only when ZX_SCREENSHOT_APPLY names a file.
    if (const QString picture = qEnvironmentVariable("ZX_SCREENSHOT_APPLY"); !picture.isEmpty())
        dialog->grab().save(picture);
    // Triggering the menu item again must return the same dialog rather than open a second one.
    item->trigger();
    EXPECT_EQ(tools.applySnapshot(), dialog) << "brought to the front, not opened twice";
}

TEST_F(SnapshotApplySessionTest, OnALonTalkIpChannelTheHoodsAnswerOverUdpAndTheResultsAreTheSame)
{
    const QString snapshot = writeSnapshot();
    // Lab2's hoods answer as devices of their own over UDP, paced by the channel's budget.
    const quint32 network = Loopback::randomNetwork();
    ASSERT_TRUE(runTool(QStringLiteral("lns"),
                        {QStringLiteral("db"), QStringLiteral("channel"), QStringLiteral("Lab2"),
                         QStringLiteral("lonip"), QStringLiteral("--address"),
                         Loopback::host(network, 1).toString(), QStringLiteral("--devices"),
                         Loopback::prefix(network), QStringLiteral("--budget"), QStringLiteral("200")}));
    QProcess serving;
    // `lns sim serve` makes Lab2's hoods answer over UDP for up to 120 s; its first output is
    // taken as the sign that it is ready.
    serving.start(ToolRun::program(QStringLiteral("lns")),
                  {QStringLiteral("sim"), QStringLiteral("serve"), QStringLiteral("Lab2"),
                   QStringLiteral("--seconds"), QStringLiteral("120")});
    ASSERT_TRUE(serving.waitForReadyRead(30000)) << serving.readAllStandardError().toStdString();
    // The scope guard stops the server on every exit from the test, a failed ASSERT included.
    const auto stopServing = qScopeGuard([&serving] {
        serving.terminate();
        serving.waitForFinished(10000);
    });

    const ToolRun dry = apply({snapshot, QStringLiteral("VMAX"), kFloor3, QStringLiteral("--dry-run")});
    EXPECT_EQ(dry.exitCode, 2) << dry.errText().toStdString();
    // mid(2) drops Hood8 and Hood9, which are not reached as before; they are also why the dry run
    // exits with 2.
    EXPECT_EQ(resultLines(dry).mid(2),
              (QStringList{"Lab2/Floor3/Hood10: would change 2 (UCPTalarmDelayV, UCPTsetVmax)",
                           "Lab2/Floor3/Hood11: would change 2 (UCPTalarmDelayV, UCPTsetVmax)",
                           "Lab2/Floor3/Hood12: would change 2 (UCPTalarmDelayV, UCPTsetVmax)"}))
        << dry.outText().toStdString();

    const ToolRun run = apply({snapshot, QStringLiteral("VMAX"), kFloor3 + QStringLiteral("/Hood10"),
                               kFloor3 + QStringLiteral("/Hood12")});
    EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_EQ(
        resultLines(run),
        (QStringList{"Lab2/Floor3/Hood10: applied 2 (UCPTalarmDelayV, UCPTsetVmax); matches the snapshot",
                     "Lab2/Floor3/Hood12: applied 2 (UCPTalarmDelayV, UCPTsetVmax); matches the snapshot"}))
        << run.outText().toStdString();
    EXPECT_EQ(valueOf(QStringLiteral("Hood12"), "UCPTsetVmax"), QStringLiteral("333"));
    // Hood11 was not a target, so it keeps its value.
    EXPECT_NE(valueOf(QStringLiteral("Hood11"), "UCPTsetVmax"), QStringLiteral("333"));
}

TEST_F(SnapshotApplySessionTest, CtrlCStopsTheCommandBetweenValuesAndItSaysWhichWent)
{
    const QString snapshot = writeSnapshot();
    // A slow channel (a few transactions a second), so the signal lands while a hood is written.
    const quint32 network = Loopback::randomNetwork();
    ASSERT_TRUE(runTool(QStringLiteral("lns"),
                        {QStringLiteral("db"), QStringLiteral("channel"), QStringLiteral("Lab2"),
                         QStringLiteral("lonip"), QStringLiteral("--address"),
                         Loopback::host(network, 1).toString(), QStringLiteral("--devices"),
                         Loopback::prefix(network), QStringLiteral("--budget"), QStringLiteral("3")}));
    QProcess serving;
    serving.start(ToolRun::program(QStringLiteral("lns")),
                  {QStringLiteral("sim"), QStringLiteral("serve"), QStringLiteral("Lab2"),
                   QStringLiteral("--seconds"), QStringLiteral("120")});
    ASSERT_TRUE(serving.waitForReadyRead(30000)) << serving.readAllStandardError().toStdString();
    const auto stopServing = qScopeGuard([&serving] {
        serving.terminate();
        serving.waitForFinished(10000);
    });

    QProcess carrying;
    carrying.start(ToolRun::program(QStringLiteral("zx01")),
                   {QStringLiteral("--apply"), snapshot, QStringLiteral("VMAX"), kFloor3});
    QByteArray count;
    const QByteArray firstWrite = "[3/5] Lab2/Floor3/Hood10: writing 1 of 2";
    // Stderr is accumulated across polls, because each read returns only new data. The wait also
    // ends if the process exits early, which the ASSERT below then reports with the text collected
    // so far.
    ZX_TRY_VERIFY((count += carrying.readAllStandardError(), count.contains(firstWrite)) ||
                      carrying.state() == QProcess::NotRunning,
                  30000);
    ASSERT_TRUE(count.contains(firstWrite)) << count.toStdString();
    ::kill(static_cast<pid_t>(carrying.processId()), SIGINT);
    ASSERT_TRUE(carrying.waitForFinished(30000));
    EXPECT_EQ(carrying.exitStatus(), QProcess::NormalExit) << "the signal is caught, not fatal";
    EXPECT_EQ(carrying.exitCode(), 2);
    const QString out = QString::fromUtf8(carrying.readAllStandardOutput());
    const qsizetype start = out.indexOf(QStringLiteral("Result per hood:\n"));
    ASSERT_GE(start, 0) << out.toStdString();
    const QStringList lines = out.mid(start).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
    // Hood10 was being written: its line names what went and what did not, and the database agrees.
    ASSERT_EQ(lines.size(), 4) << out.toStdString();
    EXPECT_EQ(lines.at(2),
              QStringLiteral("Lab2/Floor3/Hood10: stopped after writing 1 of 2 values (UCPTalarmDelayV); "
                             "not written: UCPTsetVmax"));
    EXPECT_EQ(lines.at(3), QStringLiteral("Stopped after 2 of 5 hoods; not started: Lab2/Floor3/Hood11, "
                                          "Lab2/Floor3/Hood12"));
    EXPECT_EQ(valueOf(QStringLiteral("Hood10"), "UCPTalarmDelayV"), QStringLiteral("17"));
    EXPECT_NE(valueOf(QStringLiteral("Hood10"), "UCPTsetVmax"), QStringLiteral("333"));
    // Hood11 never started, so it still lacks the snapshot's alarm delay.
    EXPECT_NE(valueOf(QStringLiteral("Hood11"), "UCPTalarmDelayV"), QStringLiteral("17"));
}

TEST_F(SnapshotApplySessionTest, AFailedWriteOrReadBackIsToldWithItsReasonAndWhatWent)
{
    const SnapshotApply carry(SnapshotComparison::read(writeSnapshot(), QStringLiteral("---VMAX---")),
                              ApplyGroups::points({}), 0);
    // Each case arms a one-shot fault on the fixture's server when its stage is first reported. A
    // failed write leaves that value refused and the hood Differs, with exit status 1. A failed
    // read-back makes the hood not reached, with exit status 2, even though both values were
    // written.
    const struct
    {
        const char *operation; // fails once, armed when the stage is reached
        SnapshotApply::Progress::Stage stage;
        const char *hood;
        const char *line;
    } cases[] = {
        {"ConfigProperty.setValue", SnapshotApply::Progress::Stage::Writing, "Hood10",
         "Lab2/Floor3/Hood10: applied 1 (UCPTsetVmax); refused 1: UCPTalarmDelayV: Device did not answer; 1 "
         "value "
         "still differs (UCPTalarmDelayV)"},
        {"ConfigProperty.Value", SnapshotApply::Progress::Stage::ReadingBack, "Hood11",
         "Lab2/Floor3/Hood11: not reached: applied 2 (UCPTalarmDelayV, UCPTsetVmax), but not read back: "
         "error "
         "4711: UCPTconfigDI1 cannot be read: Device did not answer"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.operation);
        const QList<ApplyHood> hoods = carry.hoodsOf(
            m_system, {QStringLiteral("Lab2"), QStringLiteral("Floor3"), QString::fromLatin1(c.hood)});
        ASSERT_EQ(hoods.size(), 1);
        bool armed = false;
        const auto arm = [&](const SnapshotApply::Progress &step) {
            if (step.stage == c.stage && !armed) {
                m_server.faults().arm(QString::fromLatin1(c.operation), 4711,
                                      QStringLiteral("Device did not answer"), 1);
                armed = true;
            }
        };
        const HoodOutcome outcome = carry.run(hoods.first(), false, 0, 1, arm);
        // Faults are cleared after each case so that an arm left unused cannot fire in the next
        // one.
        m_server.faults().clear();
        EXPECT_TRUE(armed);
        EXPECT_EQ(outcome.line(), QString::fromUtf8(c.line));
        EXPECT_EQ(SnapshotApply::exitStatus({outcome}),
                  outcome.result == HoodOutcome::Result::Differs ? 1 : 2);
    }
}
