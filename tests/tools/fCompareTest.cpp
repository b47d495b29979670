// The comparison window over the fixture parameter file: those that differ first and marked, the output
// variables apart, another section, a section that is not there, and the two exports.
#include "tools/fCompare.h"
#include "model/NvCpTable.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tests/support/TempLnsRoot.h"
#include "window/PendingFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {
QString fixture()
{
    return TempLnsRoot::sourceDir() + QStringLiteral("/tests/fixtures/parameters/Lab2_Floor3_Hood7_1_12.txt");
}

class fCompareTest : public ::testing::Test
{
protected:
    fCompareTest()
    {
        // Prompts are scripted so that questions and file dialogs are recorded and answered
        // without showing anything.
        PromptService::install(&prompts);
        // The device now: the snapshot's values with "volume flow max :" raised to 320 l/s.
        values = SnapshotComparison::read(fixture(), QStringLiteral("---VMAX---")).values;
        setVmax(QStringLiteral("320"));
        // The window gets the current values and the device through lambdas that read the
        // fixture's members. Changing them and pressing Refresh therefore makes the window see the
        // new state.
        window = std::make_unique<fCompare>(
            fixture(), QStringLiteral("---VMAX---"), 1, [this] { return values; }, [this] { return device; });
    }
    ~fCompareTest() override
    {
        window.reset();
        PromptService::install(nullptr);
    }
    QTreeWidgetItem *group(int index) const { return window->lstValues()->topLevelItem(index); }
    // The device's "volume flow max :" now; a snapshot read short fails the test instead of ending the run.
    void setVmax(const QString &text)
    {
        const int index = theNvCpTable().indexOfName(QStringLiteral("UCPTsetVmax"));
        // indexOfName gives a negative index for an unknown name. Both bounds are checked before
        // writing.
        if (index < 0 || index >= values.size()) {
            ADD_FAILURE() << "the snapshot holds " << values.size() << " values";
            return;
        }
        values[index] = text;
    }

    ScriptedPrompts prompts;
    QStringList values;
    // The first three fields are the object name, the device name and the state the window shows.
    ComparedDevice device{QStringLiteral("Lab2/Floor3/Hood7"), QStringLiteral("Hood7"),
                          QStringLiteral("Cnfg Online"), true};
    std::unique_ptr<fCompare> window;
    QTemporaryDir folder;
};

TEST_F(fCompareTest, DifferencesComeFirstMarkedAndTheOutputsApart)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Compare with snapshot - Lab2/Floor3/Hood7"));
    EXPECT_EQ(window->windowType(), Qt::Window);
    EXPECT_EQ(window->section(), QStringLiteral("---VMAX---"));
    EXPECT_EQ(window->lblSummary()->text(),
              QStringLiteral("1 of 40 values differ (volume flows in m\u00B3/h)"));
    ASSERT_EQ(window->lstValues()->topLevelItemCount(), 2);
    ASSERT_EQ(group(0)->childCount(), 40);
    ASSERT_EQ(group(1)->childCount(), 13);
    const QTreeWidgetItem *vmax = group(0)->child(0);
    EXPECT_EQ(vmax->text(1), QStringLiteral("UCPTsetVmax"));
    EXPECT_EQ(vmax->text(2), QStringLiteral("volume flow max :"));
    // The saved 1080 m³/h is 300 l/s × 3.6. The device's 320 l/s shows as 1152 m³/h, so the
    // difference is +72.
    EXPECT_EQ(vmax->text(3), QStringLiteral("1080"));
    EXPECT_EQ(vmax->text(4), QStringLiteral("1152"));
    EXPECT_EQ(vmax->text(5), QStringLiteral("+72"));
    EXPECT_EQ(vmax->text(6), QStringLiteral("m\u00B3/h"));
    // Marked by a sign and bold type, not by its colour alone.
    EXPECT_FALSE(vmax->text(0).isEmpty());
    EXPECT_TRUE(vmax->font(1).bold());
    // The background uses the same tint as PendingFrame, so differences look like pending values
    // elsewhere.
    EXPECT_EQ(vmax->background(1).color(), PendingFrame::tint());
    const QTreeWidgetItem *vmin = group(0)->child(1);
    EXPECT_TRUE(vmin->text(0).isEmpty());
    EXPECT_FALSE(vmin->font(1).bold());
    EXPECT_TRUE(group(1)->child(0)->text(0).isEmpty()) << "outputs are never marked";

    // The device changes again: Refresh compares anew.
    setVmax(QStringLiteral("300"));
    window->cmdRefresh()->click();
    EXPECT_EQ(window->lblSummary()->text(),
              QStringLiteral("No value differs (40 compared) (volume flows in m\u00B3/h)"));
}

TEST_F(fCompareTest, TheDeviceIsNamedAndAMisleadingComparisonIsMadeOnlyWhenAsked)
{
    EXPECT_EQ(window->lblDevice()->text(), QStringLiteral("device : Lab2/Floor3/Hood7 (Cnfg Online)"));
    EXPECT_TRUE(prompts.requests().isEmpty()) << "the device's own file, online: nothing to ask";

    const struct
    {
        ComparedDevice device;
        PromptAnswer answer;
        bool compared;
    } cases[] = {
        {{"Lab2/Floor3/Hood8", "Hood8", "Cnfg Online", true}, PromptAnswer::No, false},
        {{"Lab2/Floor3/Hood7", "Hood7", "Cnfg Offline", false}, PromptAnswer::No, false},
        {{"Lab2/Floor3/Hood7", "Hood7", "Unconfigured", false}, PromptAnswer::Yes, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device.state.toStdString() + " " + c.device.name.toStdString());
        prompts.clear();
        device = c.device;
        prompts.addAnswer(c.answer);
        window->cmdRefresh()->click();
        ASSERT_EQ(prompts.requests().size(), 1);
        // The expected reason comes from the same mismatch rule, applied to the snapshot read from
        // the fixture.
        const QString against =
            SnapshotComparison::mismatch(SnapshotComparison::read(fixture(), window->section()), device);
        EXPECT_EQ(prompts.requests().first().text,
                  fCompare::mismatchQuestion() + against + QStringLiteral(".\n\nCompare anyway?"));
        EXPECT_EQ(prompts.requests().first().buttons, PromptButtons::YesNo);
        // No is the default, so pressing Enter leaves the comparison undone.
        EXPECT_EQ(prompts.requests().first().defaultButton, PromptAnswer::No);
        EXPECT_EQ(window->comparison().has_value(), c.compared);
        EXPECT_EQ(window->cmdSaveCsv()->isEnabled(), c.compared);
        EXPECT_TRUE(window->lblDevice()->text().startsWith(QStringLiteral("device : ") + device.objectName +
                                                           QStringLiteral(" (") + device.state));
        if (c.compared) {
            EXPECT_TRUE(
                window->lblDevice()->text().endsWith(QStringLiteral(" - compared although ") + against));
            EXPECT_TRUE(
                window->comparison()->text().contains(QStringLiteral("Compared although ") + against));
        } else {
            EXPECT_EQ(window->lblSummary()->text(), QStringLiteral("Not compared: ") + against);
        }
    }
    // Once the user said yes, the same reason is not asked again at each refresh.
    prompts.clear();
    window->cmdRefresh()->click();
    EXPECT_TRUE(prompts.requests().isEmpty());
    EXPECT_TRUE(window->comparison().has_value());
}

TEST_F(fCompareTest, ASectionThatIsNotThereIsSaidAndNothingIsExported)
{
    // Changing the section alone starts a new comparison; no Refresh is pressed.
    window->comSection()->setCurrentText(QStringLiteral("---VMIN---"));
    EXPECT_EQ(window->lblSummary()->text(),
              QStringLiteral("Cannot compare: ") + fixture() +
                  QStringLiteral(" has no section [---VMIN---] (it holds [---VMAX---])"));
    EXPECT_EQ(window->lstValues()->topLevelItemCount(), 0);
    EXPECT_FALSE(window->cmdCopy()->isEnabled());
    EXPECT_FALSE(window->cmdSaveCsv()->isEnabled());
    EXPECT_FALSE(window->comparison().has_value());
    // Going back to a section that exists enables the copy again.
    window->comSection()->setCurrentText(QStringLiteral("---VMAX---"));
    EXPECT_TRUE(window->cmdCopy()->isEnabled());
}

TEST_F(fCompareTest, CopyAndSaveAsCsv)
{
    window->cmdCopy()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), window->comparison()->text());
    // A leading "* " marks the differing row in the copied text.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("* UCPTsetVmax")));

    const QString path = folder.filePath(QStringLiteral("hood7.csv"));
    // The scripted file dialog answers with this path.
    prompts.addFile(path);
    window->cmdSaveCsv()->click();
    ASSERT_EQ(prompts.fileRequests().size(), 1);
    EXPECT_TRUE(prompts.fileRequests().first().save);
    EXPECT_EQ(prompts.fileRequests().first().filter, QStringLiteral("CSV files (*.csv)"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The hood, its state, the snapshot and the time of the comparison first, then the header.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF\"Comparison of Lab2/Floor3/Hood7 (Cnfg Online) with snapshot "
                                 "[---VMAX---] of Hood7 saved Thursday, May 8 2003 - 06:41:33, compared "));
    EXPECT_TRUE(bytes.contains("\"\r\ndata point,caption,saved,now,difference,unit,compared,differs\r\n"));
    // After the 3-byte mark, the file holds exactly the comparison's csv() text.
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), window->comparison()->csv());

    // A file that cannot be written is reported with the reason; cancelling writes nothing.
    prompts.addFile(folder.filePath(QStringLiteral("absent/hood7.csv")));
    // The missing "absent" folder makes the write fail. saveCsv returns false and shows one error
    // prompt with the reason.
    EXPECT_FALSE(window->saveCsv());
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_TRUE(
        prompts.requests().first().text.startsWith(QStringLiteral("The comparison could not be saved to ")));
    EXPECT_EQ(prompts.requests().first().icon, PromptIcon::Error);
    // An empty file name stands for a cancelled dialog. Nothing is written and no further prompt
    // appears.
    prompts.addFile(QString());
    EXPECT_FALSE(window->saveCsv());
    EXPECT_EQ(prompts.requests().size(), 1);
}
} // namespace
