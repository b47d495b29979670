// The parameter file of a device session on the demo site: the path worked out at the first activation,
// the Save buttons' question, sections and colours, the customer's section, a missing folder, flows
// saved in l/s, another device's file, a file that cannot be written, and the tool windows closed by
// EndPlugIn.
#include "SessionFixture.h"
#include "host/Session.h"
#include "host/ShutDown.h"
#include "model/PlugInSettings.h"
#include "platform/core/LnsPaths.h"
#include "platform/profile/ProfileFile.h"
#include "tools/ParameterFile.h"
#include "tools/ParameterFileTool.h"
#include "tools/ToolWindows.h"
#include "tools/TrendDiagramModule.h"
#include "tools/fLupe.h"
#include "window/DevicePages.h"
#include "window/fMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {
// Buttons are read back as one of these by colour(): Red and Green match the tool's empty and
// saved colours, and any other palette colour, as before the first activation, counts as Default.
enum Colour { Default, Red, Green };

class ParameterFileSessionTest : public SessionFixture
{
protected:
    // The flow unit goes back to 0 after every test, so a test that shows m³/h does not carry it
    // into the next one.
    void TearDown() override
    {
        SessionFixture::TearDown();
        setFlowUnit(0);
    }

    // The session on Hood7 (or another device), the window shown and live.
    void liveOn(const QString &objectName = QStringLiteral("Lab2/Floor3/Hood7"))
    {
        // A failed wait inside this void helper ends only the helper, so the calling test goes on
        // and fails at its own checks.
        startSession(objectName);
        api().setVisible(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window().WindowLive; }));
    }

    ParameterFileTool &tool() { return ToolWindows::of(window())->parameterFile(); }
    QString fileOf(const char *device, int node) const
    {
        // For "Hood7" and node 12 this gives drawings("Lab2/Lab2_Floor3_Hood7_1_12.txt").
        return drawings(QStringLiteral("Lab2/Lab2_Floor3_%1_1_%2.txt").arg(QLatin1String(device)).arg(node));
    }
    QString hood7() const { return fileOf("Hood7", 12); }
    // Below the drawings folder beside the LonWorks folder of the test's LNS root.
    static QString drawings(const QString &relative)
    {
        return LnsPaths::root() + QStringLiteral("/Lm/Drawings/") + relative;
    }
    QString value(const QString &section, const QString &key) const
    {
        // Reads from Hood7's file only; "(none)" comes back for a missing key or section, which
        // lets tests tell an absent key from an empty value.
        return ProfileFile::readString(hood7(), section, key, QStringLiteral("(none)"));
    }
    QStringList lines(const QString &path) const
    {
        // A file that cannot be opened, such as one not yet saved, reads as no lines at all.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Blank lines are dropped, so the line counts and indexes in the tests count only headers
        // and key lines.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    Colour colour(int button)
    {
        const QColor shown = window().cmdSave(button)->palette().color(QPalette::Button);
        if (shown == ParameterFileTool::emptyColour())
            return Red;
        if (shown == ParameterFileTool::savedColour())
            return Green;
        return Default;
    }
    QList<Colour> colours() { return {colour(0), colour(1), colour(2), colour(3)}; }
    // The answer is queued before the click, so the question asked during the click finds it.
    void save(int button, PromptAnswer answer = PromptAnswer::Yes)
    {
        prompts.addAnswer(answer);
        window().cmdSave(button)->click();
    }
};
} // namespace

// Without the marker nothing is shown: the path stays empty until the window is first made
// visible, and only then is it worked out and the buttons coloured.
TEST_F(ParameterFileSessionTest, FirstActivationWorksOutThePathAndColoursTheButtons)
{
    useMarker("tamaril");
    startSession();
    EXPECT_EQ(colours(), QList<Colour>({Default, Default, Default, Default})) << "before the activation";
    EXPECT_TRUE(tool().ParameterFilePath().isEmpty());
    api().setVisible(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().WindowLive; }));
    EXPECT_EQ(tool().ParameterFilePath(), hood7());
    EXPECT_TRUE(QFileInfo(drawings(QStringLiteral("Lab2"))).isDir()) << "made by the demo site";
    EXPECT_FALSE(QFile::exists(hood7()));
    EXPECT_EQ(colours(), QList<Colour>({Red, Red, Red, Red}));
    EXPECT_TRUE(prompts.requests().isEmpty());
}

TEST_F(ParameterFileSessionTest, SnapshotsAreSavedAppendedAndReplacedInPlace)
{
    useMarker("tamaril");
    liveOn();

    // No: nothing written, pointer normal.
    save(0, PromptAnswer::No);
    // The No answer still counts as one request; the file stays absent and the override cursor is
    // gone again.
    ASSERT_EQ(prompts.requests().size(), 1);
    const PromptRequest &question = prompts.requests().at(0);
    EXPECT_EQ(question.text, QStringLiteral("Would you like to save the NV's ?"));
    EXPECT_EQ(question.title, QStringLiteral("KELM Zephyrax01"));
    EXPECT_EQ(question.buttons, PromptButtons::YesNo);
    EXPECT_FALSE(QFile::exists(hood7()));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(colours(), QList<Colour>({Red, Red, Red, Red}));

    // First save: "DEVICE", then "---VMAX---" with the raw texts in table order.
    save(0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QStringList file = lines(hood7());
    // One "[DEVICE]" header and 11 device lines put "[---VMAX---]" at index 12, followed by its 54
    // lines.
    ASSERT_EQ(file.size(), 1 + 11 + 1 + 54);
    EXPECT_EQ(file.at(0), QStringLiteral("[DEVICE]"));
    EXPECT_EQ(file.at(12), QStringLiteral("[---VMAX---]"));
    const lns::AppDevicePtr device = window().TheDevice;
    EXPECT_EQ(value("DEVICE", "Domain"), Session::instance().TheSystem->Domain().trimmed());
    EXPECT_EQ(value("DEVICE", "programId"), QStringLiteral("9000B3500A040440"));
    EXPECT_EQ(value("DEVICE", "NeuronId"), device->NeuronId());
    EXPECT_EQ(value("DEVICE", "SubnetId"), QStringLiteral("1"));
    EXPECT_EQ(value("DEVICE", "NodeId"), QStringLiteral("12"));
    EXPECT_EQ(value("DEVICE", "Name"), QStringLiteral("Hood7"));
    EXPECT_EQ(value("DEVICE", "deviceTemplate"), QStringLiteral("KELM ZX01"));
    EXPECT_EQ(value("DEVICE", "Channel"), QStringLiteral("Channel 1"));
    EXPECT_EQ(value("DEVICE", "description"), QStringLiteral("Fume hood 7, laboratory 2, floor 3"));
    EXPECT_EQ(value("DEVICE", "AppImagePath"), device->AppImagePath());
    const QRegularExpression dateTime(
        QStringLiteral("^\\w+, \\w+\\.? \\d{1,2} \\d{4} - \\d\\d:\\d\\d:\\d\\d$"));
    const QString firstTime = value("---VMAX---", "DateTime");
    EXPECT_TRUE(dateTime.match(firstTime).hasMatch()) << firstTime.toStdString();
    // Each table record is saved under its own name with the raw field's text, not the shown text.
    for (const NvCpRecord &record : theNvCpTable())
        EXPECT_EQ(value("---VMAX---", record.name), record.rawField->text()) << record.name.toStdString();
    EXPECT_EQ(colours(), QList<Colour>({Green, Red, Red, Red}));

    // Another button: its section at the end.
    save(1);
    file = lines(hood7());
    // 1 + 11 + 2 * (1 + 54) = 122 lines, so the VMIN header lands at 12 + 55 = 67.
    ASSERT_EQ(file.size(), 1 + 11 + 2 * (1 + 54));
    EXPECT_EQ(file.at(67), QStringLiteral("[---VMIN---]"));
    EXPECT_EQ(colours(), QList<Colour>({Green, Green, Red, Red}));

    // The same button again: replaced where it stands, with the new time and values.
    window().txtCp(30)->setText(QStringLiteral("777"));
    // The time stamp has whole seconds: mark the old one instead of waiting for the clock.
    ASSERT_TRUE(ProfileFile::writeString(hood7(), QStringLiteral("---VMAX---"), QStringLiteral("DateTime"),
                                         QStringLiteral("earlier")));
    // Taken after the time stamp was overwritten, so the comparison below is against a file whose
    // VMAX section has the marked time.
    file = lines(hood7());
    save(0);
    const QStringList again = lines(hood7());
    // Same line count and the header still at 12: the section was rewritten in place, not appended
    // again.
    ASSERT_EQ(again.size(), file.size());
    ASSERT_GT(again.size(), 13);
    EXPECT_EQ(again.at(12), QStringLiteral("[---VMAX---]"));
    EXPECT_TRUE(dateTime.match(value("---VMAX---", "DateTime")).hasMatch());
    // DateTime stays the first key right under the header.
    EXPECT_EQ(again.at(13), QStringLiteral("DateTime=") + value("---VMAX---", "DateTime"));
    EXPECT_EQ(value("---VMAX---", "UCPTsetVmax"), QStringLiteral("777"));
    // Everything from the VMIN section on is left exactly as it was.
    EXPECT_EQ(again.mid(67), lines(hood7()).mid(67));

    save(2);
    save(3);
    EXPECT_EQ(colours(), QList<Colour>({Green, Green, Green, Green}));
    // Six clicks in all: No on 0, Yes on 0, on 1, on 0 again, on 2 and on 3.
    EXPECT_EQ(prompts.requests().size(), 6) << "one question per click, no other box";
}

// Without the marker, button 3 saves into a "[parameters]" section and writes nothing under
// "[---EMERGENCY---]"; with nothing saved before, that section directly follows the device block
// at index 12.
TEST_F(ParameterFileSessionTest, ACustomerSavesIntoParameters)
{
    startSession();
    api().setVisible(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().WindowLive; }));
    ASSERT_TRUE(window().cmdSave(3)->isVisible());
    EXPECT_EQ(window().cmdSave(3)->text(), QStringLiteral("Save"));
    EXPECT_EQ(colour(3), Red);
    save(3);
    EXPECT_EQ(colour(3), Green);
    EXPECT_NE(value("parameters", "nviMode"), QStringLiteral("(none)"));
    EXPECT_EQ(value("---EMERGENCY---", "nviMode"), QStringLiteral("(none)"));
    const QStringList file = lines(hood7());
    ASSERT_GT(file.size(), 12);
    EXPECT_EQ(file.at(12), QStringLiteral("[parameters]"));
}

// The path is still worked out without the folder, but saving creates neither the folder nor the
// file, and only the question is shown.
TEST_F(ParameterFileSessionTest, WithoutTheNetworksFolderNothingIsSavedAndNothingSaid)
{
    useMarker("tamaril");
    ASSERT_TRUE(QDir(drawings(QStringLiteral("Lab2"))).removeRecursively());
    liveOn();
    EXPECT_EQ(tool().ParameterFilePath(), hood7());
    save(0);
    EXPECT_FALSE(QFile::exists(hood7()));
    EXPECT_FALSE(QFileInfo::exists(drawings(QStringLiteral("Lab2"))));
    EXPECT_EQ(prompts.requests().size(), 1) << "the question only";
    EXPECT_EQ(colours(), QList<Colour>({Red, Red, Red, Red}));
}

TEST_F(ParameterFileSessionTest, AFileThatCannotBeWrittenIsToldAndTheButtonStaysRed)
{
    // A device whose name makes the file name longer than the file system takes.
    const QString name = QStringLiteral("Hood") + QString(240, QLatin1Char('7'));
    lns::NetworkAdmin::DeviceSpec spec;
    spec.name = name;
    spec.programId = QStringLiteral("9000B3500A040440");
    spec.templateName = QStringLiteral("KELM ZX01");
    spec.neuronId = QStringLiteral("05A1C3000077");
    spec.subnetId = 1;
    spec.nodeId = 77;
    spec.state = lns::StateConfiguredOnline;
    spec.commissioned = true;
    admin().putDevice(QStringLiteral("Lab2"), QStringLiteral("Floor3"), spec);
    useMarker("tamaril");
    liveOn(QStringLiteral("Lab2/Floor3/") + name);
    const QString path = tool().ParameterFilePath();
    ASSERT_EQ(QFileInfo(path).fileName().toUtf8().size(), 265);

    save(0);
    // The failure box is the second request; it starts with the tool's failure text for this path
    // and adds a reason after it.
    ASSERT_EQ(prompts.requests().size(), 2) << "the question, then the failure";
    const PromptRequest &told = prompts.requests().at(1);
    EXPECT_TRUE(told.text.startsWith(ParameterFileTool::saveFailedText(path, QString())))
        << told.text.toStdString();
    EXPECT_GT(told.text.size(), ParameterFileTool::saveFailedText(path, QString()).size())
        << "with the reason";
    EXPECT_EQ(told.icon, PromptIcon::Error);
    EXPECT_EQ(colours(), QList<Colour>({Red, Red, Red, Red}));
    // Hidden files are counted too, so no partial file is left behind in the folder.
    EXPECT_TRUE(QDir(drawings(QStringLiteral("Lab2"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ParameterFileSessionTest, FlowsAreSavedInLitresPerSecondWhateverIsShown)
{
    useMarker("tamaril");
    // Flow unit 1 makes the window show m³/h, so the shown field and the raw field differ.
    setFlowUnit(1);
    liveOn();
    // The raw text is what goes to the file, not the converted value in field 42.
    const QString raw = window().txtCp(30)->text(); // UCPTsetVmax
    const QString shown = window().SSTab1()->txtMyNVCP(42)->text();
    ASSERT_NE(raw, shown) << "the window shows m³/h";
    save(0);
    EXPECT_EQ(value("---VMAX---", "UCPTsetVmax"), raw);
}

TEST_F(ParameterFileSessionTest, AnotherDeviceSavesIntoItsOwnFile)
{
    useMarker("tamaril");
    liveOn();
    save(0);
    const QStringList hood7Before = lines(hood7());
    ASSERT_FALSE(hood7Before.isEmpty());

    // A new session on Hood8 takes its own path with node 13, and its buttons start red because
    // that file does not exist yet.
    startSession(QStringLiteral("Lab2/Floor3/Hood8"));
    EXPECT_EQ(tool().ParameterFilePath(), fileOf("Hood8", 13));
    EXPECT_EQ(colours(), QList<Colour>({Red, Red, Red, Red}));
    save(1);
    EXPECT_EQ(
        ProfileFile::readString(fileOf("Hood8", 13), QStringLiteral("DEVICE"), QStringLiteral("Name"), {}),
        QStringLiteral("Hood8"));
    // Saving into Hood8's file leaves every line of Hood7's file as it was.
    EXPECT_EQ(lines(hood7()), hood7Before);
    EXPECT_EQ(colours(), QList<Colour>({Red, Green, Red, Red}));

    // Back on Hood7 the colours come from its file: only the VMAX section saved earlier shows
    // green.
    startSession(QStringLiteral("Lab2/Floor3/Hood7"));
    EXPECT_EQ(colours(), QList<Colour>({Green, Red, Red, Red}));
}

TEST_F(ParameterFileSessionTest, EndPlugInClosesTheToolWindows)
{
    useMarker("tamaril");
    liveOn();
    // The diagram's settings go to the test's folder, not beside the test program.
    const QString ini = root.file(QStringLiteral("zx01.ini"));
    // Must be set before the diagram opens, since its close handler writes its settings to this
    // file.
    ToolWindows::of(window())->setIniFile(ini);
    window().cmdDiagramm()->click();
    window().mnuLense()->trigger();
    ASSERT_TRUE(TrendDiagramModule::diagramOpen());
    ASSERT_TRUE(fLupe::LensOpen);
    // One EndPlugIn closes both the diagram and the lens and ends the process once, counted by
    // processEnds.
    ShutDown::EndPlugIn();
    EXPECT_FALSE(TrendDiagramModule::diagramOpen());
    EXPECT_FALSE(fLupe::LensOpen);
    EXPECT_EQ(processEnds, 1);
    // plot=500 in the "diagramm" section is only there if the diagram's close handler ran during
    // EndPlugIn.
    EXPECT_EQ(ProfileFile::readString(ini, QStringLiteral("diagramm"), QStringLiteral("plot"), {}),
              QStringLiteral("500"))
        << "the diagram's close handler ran";
}
