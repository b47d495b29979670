// The tools on the device window: the buttons and menus open each tool window once (the diagram from
// its module, loaded only then), the main window's closing closes the diagram and the lens first, and the
// activation works out the parameter file path.
#include "tools/ToolWindows.h"

#include "platform/core/SettingsFolders.h"
#include "platform/profile/ProfileFile.h"
#include "platform/registry/CRegistry.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tests/support/TempLnsRoot.h"
#include "tools/ParameterFileTool.h"
#include "tools/TrendDiagramModule.h"
#include "tools/fAbout.h"
#include "tools/fLupe.h"
#include "window/fMain.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Whether a shared library whose file name holds `name` is mapped into this process.
bool mapped(const char *name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}
} // namespace

class ToolWindowsTest : public ::testing::Test
{
protected:
    ToolWindowsTest()
    {
        PromptService::install(&prompts);
        context.currentObjectName = [] { return QStringLiteral("Lab2/Floor3/Hood7"); };
        context.currentNetworkName = [] { return QStringLiteral("Lab2"); };
        context.theSystem = [] { return lns::SystemPtr(); };
        context.iniFile = root.file(QStringLiteral("zx01.ini"));
        window = std::make_unique<fMain>();
        tools = &ToolWindows::attach(*window, context);
    }
    ~ToolWindowsTest() override
    {
        window.reset();
        PromptService::install(nullptr);
    }

    TempLnsRoot root;
    ScriptedPrompts prompts;
    ToolContext context;
    std::unique_ptr<fMain> window;
    ToolWindows *tools = nullptr;
};

TEST_F(ToolWindowsTest, EachToolWindowOpensOnceAndComesToTheFront)
{
    EXPECT_EQ(&ToolWindows::attach(*window, context), tools) << "once per window";
    // The chart library comes with the diagram's module, the first time the diagram opens.
    if (!TrendDiagramModule::loaded()) {
        EXPECT_FALSE(mapped("libQt6Charts"));
    }
    window->cmdDiagramm()->click();
    QWidget *diagram = tools->diagram();
    ASSERT_NE(diagram, nullptr) << (prompts.requests().isEmpty()
                                        ? std::string()
                                        : prompts.requests().first().text.toStdString());
    EXPECT_TRUE(TrendDiagramModule::loaded());
    EXPECT_TRUE(mapped("libQt6Charts"));
    EXPECT_TRUE(diagram->isVisible());
    EXPECT_FALSE(diagram->isModal());
    EXPECT_EQ(diagram->windowTitle(), QStringLiteral("diagram - Lab2/Floor3/Hood7"));
    window->cmdDiagramm()->click();
    EXPECT_EQ(tools->diagram(), diagram);

    window->mnuLense()->trigger();
    fLupe *lens = tools->lens();
    ASSERT_NE(lens, nullptr);
    EXPECT_TRUE(lens->isVisible());
    window->mnuLense()->trigger();
    EXPECT_EQ(tools->lens(), lens);

    window->mnuAbout()->trigger();
    fAbout *about = tools->about();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowModality(), Qt::ApplicationModal);
    QTest::keyClick(about, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools->about() == nullptr; }));

    // A closed window opens anew, with its initial state.
    lens->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools->lens() == nullptr; }));
    window->mnuLense()->trigger();
    EXPECT_NE(tools->lens(), nullptr);
}

TEST_F(ToolWindowsTest, ClosingTheMainWindowClosesTheDiagramAndTheLensFirst)
{
    window->show();
    window->cmdDiagramm()->click();
    window->mnuLense()->trigger();
    tools->diagram()->findChild<QLineEdit *>(QStringLiteral("txt_X"))->setText(QStringLiteral("300"));
    ASSERT_TRUE(TrendDiagramModule::diagramOpen());
    ASSERT_TRUE(fLupe::LensOpen);
    bool toolsClosedFirst = false;
    QObject::connect(window.get(), &fMain::closed, window.get(),
                     [&] { toolsClosedFirst = !TrendDiagramModule::diagramOpen() && !fLupe::LensOpen; });
    window->close();
    EXPECT_TRUE(toolsClosedFirst);
    EXPECT_FALSE(TrendDiagramModule::diagramOpen());
    EXPECT_FALSE(fLupe::LensOpen);
    EXPECT_EQ(
        ProfileFile::readString(context.iniFile, QStringLiteral("diagramm"), QStringLiteral("X"), QString()),
        QStringLiteral("300"))
        << "the diagram's close handler ran";
}

TEST_F(ToolWindowsTest, AFailedActivationShowsTheMarkAndTriesAgainAtTheNextShow)
{
    // No device: the path rule ends where the subnet would be read.
    CRegistry().MachineSetting(QStringLiteral("SOFTWARE\\LonWorks"), QStringLiteral("LonWorks Path"),
                               root.file(QStringLiteral("LonWorks")));
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.requests().size() == 1; }));
    EXPECT_EQ(prompts.requests().at(0).text, QStringLiteral("error in Form_Activate - lLine: 7"));
    EXPECT_EQ(prompts.requests().at(0).title, QStringLiteral("LNS Device Plug-in"));
    EXPECT_EQ(prompts.requests().at(0).buttons, PromptButtons::Ok);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->WindowLive);
    EXPECT_FALSE(window->firstActivationDone());
    EXPECT_EQ(prompts.requests().size(), 1) << "the box's own activations do not try again";
    EXPECT_TRUE(tools->parameterFile().ParameterFilePath().isEmpty());

    window->hide();
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.requests().size() == 2; }));
    EXPECT_FALSE(window->WindowLive);
}

TEST_F(ToolWindowsTest, TheDiagramAndTheLensAreWindowsOfTheirOwnThatGoWithTheMainWindow)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->cmdDiagramm()->click();
    window->mnuLense()->trigger();
    const QPointer<QWidget> diagram(tools->diagram());
    const QPointer<QWidget> lens(tools->lens());
    for (QWidget *tool : {diagram.data(), lens.data()}) {
        ASSERT_NE(tool, nullptr);
        SCOPED_TRACE(tool->objectName().toStdString());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tool));
        // No owner and no dialog type: the window manager keeps it above nothing, so the main window can
        // be brought above it and minimising it minimises nothing else.
        EXPECT_EQ(tool->parentWidget(), nullptr);
        EXPECT_EQ(tool->windowType(), Qt::Window);
        EXPECT_EQ(tool->windowHandle()->transientParent(), nullptr);
        // Its disabled texts read as the main window's do.
        EXPECT_EQ(tool->palette().color(QPalette::Disabled, QPalette::ButtonText),
                  window->palette().color(QPalette::Disabled, QPalette::ButtonText));
    }
    // A main window that goes away takes them along, also without closing first.
    window.reset();
    EXPECT_TRUE(diagram.isNull());
    EXPECT_TRUE(lens.isNull());
    EXPECT_FALSE(TrendDiagramModule::diagramOpen());
    EXPECT_FALSE(fLupe::LensOpen);
}

TEST_F(ToolWindowsTest, AToolWindowOpensWhereTheUserLeftIt)
{
    // A user who never changed a setting has no settings folder yet: the first close makes it.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", oldConfig); });
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.file(QStringLiteral("config"))));
    context.iniFile = SettingsFolders::userFolder() + QStringLiteral("/zx01.ini");
    tools->setIniFile(context.iniFile);
    ASSERT_FALSE(QFileInfo::exists(SettingsFolders::userFolder()));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const struct
    {
        const char *tool;
        std::function<void()> open;
        std::function<QWidget *()> shown;
    } cases[] = {
        {"diagram", [this] { window->cmdDiagramm()->click(); }, [this] { return tools->diagram(); }},
        {"lens", [this] { window->mnuLense()->trigger(); },
         [this] { return static_cast<QWidget *>(tools->lens()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tool);
        c.open();
        QPointer<QWidget> first(c.shown());
        ASSERT_NE(first, nullptr);
        const QPoint centred = first->pos();
        const QPoint left = centred + QPoint(-37, 23);
        first->move(left);
        first->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));

        c.open();
        ASSERT_NE(c.shown(), nullptr);
        EXPECT_EQ(c.shown()->pos(), left);

        // A position that no screen holds any more (a second screen gone) opens it centred again.
        ProfileFile::writeString(context.iniFile, QStringLiteral("windows"), QLatin1String(c.tool),
                                 QStringLiteral("5000,-4000"));
        QPointer<QWidget> second(c.shown());
        delete second.data();
        c.open();
        ASSERT_NE(c.shown(), nullptr);
        EXPECT_EQ(c.shown()->pos(), centred);
    }
}
