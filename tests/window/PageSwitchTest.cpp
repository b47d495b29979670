// The page switch: the question about pending edits comes after the new page is shown; Yes applies,
// No cancels. Selecting the "Control" page refreshes the recommended limits.
#include "DemoDevice.h"
#include "WindowFixture.h"

#include "window/ApplyCancel.h"
#include "window/PendingFrame.h"

#include <QLineEdit>
#include <QSignalSpy>

class PageSwitchTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        // Binds, hands the fixture state to the demo device, and reads its initial values into the
        // table. The test can then read back, through site, what Apply wrote.
        bind(0);
        site.handTo(state);
        site.readInitValues(table);
        goLive();
    }
    // Holds the device side of the values. cpValue(table, n) gives what the device stores for
    // configuration property n.
    DemoDevice site;
};

TEST_F(PageSwitchTest, NoQuestionWithoutPendingEdits)
{
    // No field has been edited, so switching page must not record any prompt.
    pages->setCurrentIndex(DevicePages::Alarm);
    EXPECT_TRUE(prompts.requests().isEmpty());
}

TEST_F(PageSwitchTest, TheQuestionComesOnThePageOfTheEditsThenYesAppliesAndTheChosenPageShows)
{
    // Notes the page shown, and whether the edit still shows its mark, while the question is open.
    class NotingPrompts : public ScriptedPrompts
    {
    public:
        explicit NotingPrompts(DevicePages *pages) : m_pages(pages) {}
        int pageWhenAsked = -1;
        bool markWhenAsked = false;
        PromptAnswer ask(const PromptRequest &request) override
        {
            pageWhenAsked = m_pages->currentIndex();
            markWhenAsked = PendingFrame::shows(m_pages->txtMyNVCP(42));
            return ScriptedPrompts::ask(request);
        }

    private:
        DevicePages *m_pages;
    } noting(pages);
    PromptService::install(&noting);

    pages->setCurrentIndex(DevicePages::Setpoints);
    // An edit on the Setpoints page, so that a switch away from it has edits to ask about.
    field(42)->setText(QStringLiteral("333"));
    // Created after the edit, so it counts only the change made by the switch.
    QSignalSpy changes(pages, &QTabWidget::currentChanged);
    noting.addAnswer(PromptAnswer::Yes);
    pages->setCurrentIndex(DevicePages::Alarm);
    PromptService::install(&prompts);

    ASSERT_EQ(noting.requests().size(), 1);
    const PromptRequest &question = noting.requests().first();
    EXPECT_EQ(question.text, QStringLiteral("Do you want to apply the changes you made ?"));
    EXPECT_EQ(question.title, QStringLiteral("KELM Zephyrax01"));
    EXPECT_EQ(question.buttons, PromptButtons::YesNo);
    EXPECT_EQ(noting.pageWhenAsked, DevicePages::Setpoints) << "asked before the new page shows";
    EXPECT_TRUE(noting.markWhenAsked);
    EXPECT_EQ(pages->currentIndex(), DevicePages::Alarm) << "the chosen page follows";
    EXPECT_EQ(changes.count(), 1) << "one page change for the window's other handlers";
    // Yes applied the edit: field 42's value reached the device's property 46.
    EXPECT_EQ(site.cpValue(table, 46), QStringLiteral("333"));
    EXPECT_FALSE(binding->applyCancel().ChangesPending());

    // Without pending edits the next switch asks nothing.
    pages->setCurrentIndex(DevicePages::Control);
    EXPECT_EQ(noting.requests().size(), 1);
    EXPECT_TRUE(prompts.requests().isEmpty());
}

TEST_F(PageSwitchTest, NoCancelsAndTheNewPageStays)
{
    const QString before = field(42)->text();
    field(42)->setText(QStringLiteral("333"));
    prompts.addAnswer(PromptAnswer::No);
    // No cancels the edit. Field 42 and the device both keep the earlier value, and raw field 30
    // loses its mark.
    pages->setCurrentIndex(DevicePages::Mode);
    EXPECT_EQ(pages->currentIndex(), DevicePages::Mode);
    EXPECT_EQ(field(42)->text(), before);
    EXPECT_EQ(site.cpValue(table, 46), before);
    EXPECT_FALSE(ApplyCancel::showsMark(cp(30)));
}

TEST_F(PageSwitchTest, ControlPageRefreshesTheRecommendedLimits)
{
    struct Case
    {
        qint16 unit;
        // Entered on the Observe page, before Control is selected.
        QString vmax; // "volume flow max :" as shown
        QString tolerance;
        QString expected;
        QString withZeroMax; // 2 x (4 l/s in the unit)
    };
    const Case cases[] = {
        {0, QStringLiteral("300"), QStringLiteral("5"), QStringLiteral("38"), QStringLiteral("8")},
        {1, QStringLiteral("1080"), QStringLiteral("5"), QStringLiteral("136"), QStringLiteral("28")},
        {0, QStringLiteral("300"), QStringLiteral("---"), QStringLiteral("keep"), QStringLiteral("keep")},
    };
    for (const Case &c : cases) {
        // Drops the old binding and clears WindowLive before binding again in the case's unit.
        // Each case therefore starts fresh in its own unit.
        binding.reset();
        state.WindowLive = false;
        bind(c.unit);
        pages->setCurrentIndex(DevicePages::Observe);
        field(42)->setText(c.vmax);
        field(15)->setText(c.tolerance);
        // Pre-filled so a case where the refresh writes nothing still shows "keep".
        field(21)->setText(QStringLiteral("keep"));
        field(22)->setText(QStringLiteral("keep"));
        // Selecting Control writes the same recommended limit to both fields 21 and 22. For
        // example, unit 0 with vmax 300 and tolerance 5 gives 38.
        pages->setCurrentIndex(DevicePages::Control);
        EXPECT_EQ(field(21)->text(), c.expected) << c.unit;
        EXPECT_EQ(field(22)->text(), c.expected) << c.unit;
        // Every selection refreshes.
        field(42)->setText(QStringLiteral("0"));
        pages->setCurrentIndex(DevicePages::Observe);
        pages->setCurrentIndex(DevicePages::Control);
        EXPECT_EQ(field(21)->text(), c.withZeroMax) << c.unit;
    }
}
