/*
 * Checks the tabbed device pages widget from the outside: tab order and captions, which page each
 * field, label, option, list, check box, lamp and frame sits on, and how each starts. Most tests
 * use a fixture that builds every page first, and pageOf finds a widget's page by asking each tab
 * page whether it is an ancestor of it. The DevicePagesBuilt tests make their own widget without
 * building all pages. They check which pages exist after the first show, that values written to
 * unbuilt pages survive the later build, and that the pages built at once fix the size. The last
 * test saves each page as a PNG.
 */
#include "window/DevicePages.h"
#include "window/Lamp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

class DevicePagesTest : public ::testing::Test
{
protected:
    // The layout of every page, as a user who went through all of them has it.
    DevicePagesTest() { pages.buildAllPages(); }

    // The widget under test; every page's children exist before any test body looks them up, so no
    // test depends on which tab was shown.
    DevicePages pages;

    // The tab page a widget sits on, or -1.
    int pageOf(const QWidget *widget) const
    {
        // Tab pages are searched in index order; isAncestorOf is true at any depth, so a field
        // inside a group box on tab 3 gives 3.
        for (int page = 0; page < pages.count(); ++page) {
            if (pages.widget(page)->isAncestorOf(widget))
                return page;
        }
        // A widget on no page gives -1, which matches no Page value, so the comparing EXPECT fails
        // instead of passing by chance.
        return -1;
    }
};

TEST_F(DevicePagesTest, PagesInOrderWithTheirCaptions)
{
    // Entry k is the caption of tab k; pageOf returns tab indices that are compared with Page
    // values, so those values must follow this same order.
    const QStringList expected{"Actual alues", "Setpoints",   "Special functions", "Alarm",   "DI / DO",
                               "Mode",         "Diagnostics", "AI / AO",           "Observe", "Control"};
    ASSERT_EQ(pages.count(), expected.size());
    for (int page = 0; page < pages.count(); ++page)
        EXPECT_EQ(pages.tabText(page), expected.at(page)) << page;
    // After construction and buildAllPages the first tab is still the current one.
    EXPECT_EQ(pages.currentIndex(), 0);
    EXPECT_EQ(pages.SSTab1()->objectName(), QStringLiteral("SSTab1"));
}

// Every field sits on its page, starts with "---", centred, and is enabled only where the user edits it.
TEST_F(DevicePagesTest, FieldsOnTheirPagesWithTheirInitialState)
{
    using P = DevicePages::Page;
    // One table row: fields first to last inclusive, the page they sit on and whether the user may
    // edit them.
    struct Range
    {
        int first, last;
        P page;
        bool enabled;
    };
    // The rows must cover 0 to FieldCount-1 without gap; field 48 is on Mode like 7 to 12, and its
    // palette is compared with field 12 below.
    const Range ranges[] = {
        {0, 6, P::AiAo, true},           {7, 12, P::Mode, false},
        {13, 14, P::Alarm, true},        {15, 18, P::Observe, true},
        {19, 22, P::Control, false},     {23, 26, P::Control, true},
        {27, 27, P::Control, false},     {28, 29, P::Control, true},
        {30, 34, P::Diagnostics, false}, {35, 40, P::ActualValues, false},
        {41, 45, P::Setpoints, true},    {46, 47, P::SpecialFunctions, true},
        {48, 48, P::Mode, false},
    };
    // Pointers go into a set: if two indices returned the same widget, the set would stay below
    // FieldCount even though covered reaches it.
    std::set<QLineEdit *> distinct;
    int covered = 0;
    for (const Range &range : ranges) {
        // covered rises with i, so it ends at the sum of the row lengths; for this table
        // 7+6+2+4+4+4+1+2+5+6+5+2+1 = 49.
        for (int i = range.first; i <= range.last; ++i, ++covered) {
            QLineEdit *field = pages.txtMyNVCP(i);
            ASSERT_NE(field, nullptr) << i;
            distinct.insert(field);
            EXPECT_EQ(field->objectName(), QStringLiteral("txtMyNVCP(%1)").arg(i));
            EXPECT_EQ(field->text(), QStringLiteral("---")) << i;
            // Only the horizontal bits are compared, so a vertical alignment flag on the field
            // does not break the check.
            EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << i;
            EXPECT_EQ(pageOf(field), range.page) << i;
            EXPECT_EQ(field->isEnabled(), range.enabled) << i;
        }
    }
    EXPECT_EQ(covered, DevicePages::FieldCount);
    EXPECT_EQ(distinct.size(), size_t(DevicePages::FieldCount));
    // The Vmax key row only displays, and looks like the rows around it.
    EXPECT_EQ(pages.txtMyNVCP(48)->palette(), pages.txtMyNVCP(12)->palette());
}

TEST_F(DevicePagesTest, FlowUnitLabelsAndLimitCaptions)
{
    // Labels 0 to 2 sit on ActualValues, the rest on Setpoints; all start as l/s.
    for (int i = 0; i < DevicePages::UnitLabelCount; ++i) {
        EXPECT_EQ(pages.lblUnit(i)->text(), QStringLiteral("l/s")) << i;
        EXPECT_EQ(pages.lblUnit(i)->objectName(), QStringLiteral("lblUnit(%1)").arg(i));
        EXPECT_EQ(pageOf(pages.lblUnit(i)), i < 3 ? DevicePages::ActualValues : DevicePages::Setpoints) << i;
    }
    // Indices 2, 3, 5 and 6 read l/s; exactly these are the ones flowUnitLabels appends after
    // lblUnit(6).
    const QStringList automatic{"limit open :", "limit close :", "l/s", "l/s", "recommend", "l/s", "l/s"};
    for (int i = 0; i < DevicePages::AutomaticLabelCount; ++i) {
        EXPECT_EQ(pages.lblAutomatic(i)->text(), automatic.at(i)) << i;
        EXPECT_FALSE(pages.lblAutomatic(i)->isEnabled()) << i;
        EXPECT_EQ(pageOf(pages.lblAutomatic(i)), DevicePages::Control) << i;
    }
    // The list has 11 labels; position 6 is lblUnit(6) and positions 7 to 10 are the four l/s
    // labels of the automatic block, in index order.
    const QList<QLabel *> flow = pages.flowUnitLabels();
    ASSERT_EQ(flow.size(), 11);
    EXPECT_EQ(flow.at(6), pages.lblUnit(6));
    EXPECT_EQ(flow.mid(7), (QList<QLabel *>{pages.lblAutomatic(2), pages.lblAutomatic(3),
                                            pages.lblAutomatic(5), pages.lblAutomatic(6)}));
}

TEST_F(DevicePagesTest, DigitalInputOptions)
{
    // Entry j is the caption of option j in both inputs; entries 5 to 9 are placeholders.
    const QStringList captions{"day operation",
                               "reduced operation",
                               "emergency operation",
                               "close",
                               "open",
                               "n.a.",
                               "n.a.",
                               "n.a.",
                               "n.a.",
                               "n.a.",
                               "sash window contact",
                               "motion detector - acoustic alarm",
                               "motion detector - reduced face velocity (0,3 m/s)",
                               "motion detector - both functions",
                               "pressure reference switch (crossbox only)",
                               "no function"};
    // option is a pointer to the accessor member, so one loop body serves optDi1 and optDi2
    // through (pages.*input.option)(j).
    struct Input
    {
        QRadioButton *(DevicePages::*option)(int) const;
        QButtonGroup *group;
        QString frame;
    };
    const Input inputs[] = {{&DevicePages::optDi1, pages.groupDi1(), "digital input (DI1)"},
                            {&DevicePages::optDi2, pages.groupDi2(), "digital input (DI2)"}};
    for (const Input &input : inputs) {
        EXPECT_TRUE(input.group->exclusive());
        // No option is checked at the start of either input.
        EXPECT_EQ(input.group->checkedButton(), nullptr);
        for (int j = 0; j < DevicePages::DiOptionCount; ++j) {
            QRadioButton *option = (pages.*input.option)(j);
            EXPECT_EQ(option->text(), captions.at(j)) << j;
            // Only options 5 to 9, the n.a. ones, are disabled; 0 to 4 and 10 to 15 can be chosen.
            EXPECT_EQ(option->isEnabled(), j < 5 || j > 9) << j;
            // The button id equals the option index, so checkedId returns the index directly, as
            // the check with 15 below relies on.
            EXPECT_EQ(input.group->id(option), j);
            EXPECT_EQ(pageOf(option), DevicePages::DiDo);
            // The option's direct parent must be the titled frame of its input.
            auto *frame = qobject_cast<QGroupBox *>(option->parentWidget());
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->title(), input.frame);
        }
    }
    // Selecting in one input leaves the other alone, and a second option replaces the first.
    pages.optDi1(10)->setChecked(true);
    // The group is exclusive, so checking 15 after 10 leaves checkedId at 15; DI2 has its own
    // group, which stays empty.
    pages.optDi1(15)->setChecked(true);
    EXPECT_EQ(pages.groupDi1()->checkedId(), 15);
    EXPECT_EQ(pages.groupDi2()->checkedButton(), nullptr);
}

TEST_F(DevicePagesTest, ModeChangeListsAndModeLabels)
{
    // Every list holds these five modes in this order, and mode label r shows entry r.
    const QStringList items{"day operation", "reduced operation", "emergency operation", "close", "open"};
    const QStringList labelNames{"lblDay", "lblReduced", "lblEmergency", "lblClose", "lblOpen"};
    const QList<QLabel *> named{pages.lblDay(), pages.lblReduced(), pages.lblEmergency(), pages.lblClose(),
                                pages.lblOpen()};
    // Row r pairs list r with modeLabel(r), which must be the same object as the r-th named label
    // accessor.
    for (int r = 0; r < DevicePages::ModeChangeCount; ++r) {
        QComboBox *list = pages.comModeChange(r);
        EXPECT_FALSE(list->isEditable());
        // An index of -1 means no mode is chosen, so the list starts blank rather than showing day
        // operation.
        EXPECT_EQ(list->currentIndex(), -1) << r;
        ASSERT_EQ(list->count(), items.size());
        for (int k = 0; k < items.size(); ++k)
            EXPECT_EQ(list->itemText(k), items.at(k));
        EXPECT_EQ(pages.modeLabel(r), named.at(r));
        EXPECT_EQ(named.at(r)->text(), items.at(r));
        EXPECT_EQ(named.at(r)->objectName(), labelNames.at(r));
        EXPECT_EQ(pageOf(list), DevicePages::Mode);
        EXPECT_EQ(pageOf(named.at(r)), DevicePages::Mode);
    }
    EXPECT_EQ(pages.lblVmax()->text(), QStringLiteral("Vmax Key"));
    // The blinking shows through the label background.
    EXPECT_TRUE(pages.lblVmax()->autoFillBackground());
    // The mode labels fill their background as lblVmax does.
    EXPECT_TRUE(pages.lblDay()->autoFillBackground());
}

// Every bit check box starts grey; a user click never leads back into grey.
TEST_F(DevicePagesTest, CheckBoxesStartGreyAndClicksOnlyCheckOrUncheck)
{
    // A check box, its exact caption and the page it must sit on.
    struct Box
    {
        QCheckBox *box;
        QString caption;
        int page;
    };
    const Box boxes[] = {
        {pages.chkAlarmTrans(0), "relay ( day operation / emergency operation)", DevicePages::Alarm},
        {pages.chkAlarmTrans(1), "LON ( day operation / emergency operation)", DevicePages::Alarm},
        {pages.chkAlarmTrans(2), "relay ( reduced operation / close / open )", DevicePages::Alarm},
        {pages.chkAlarmTrans(3), "LON ( reduced operation / close / open )", DevicePages::Alarm},
        {pages.chkAlarmTrans(4), "enable monitoring v-sensor fault", DevicePages::Alarm},
        {pages.chkObserve(0), "observe volume flow", DevicePages::Observe},
        {pages.chkObserve(1), "observe velocity", DevicePages::Observe},
        {pages.chkAutomatic(), "automatic device calculation", DevicePages::Control},
        {pages.check_LockAO(), "lock analog output voltage", DevicePages::Diagnostics},
    };
    for (const Box &b : boxes) {
        EXPECT_EQ(b.box->text(), b.caption);
        // Partially checked is the grey start state.
        EXPECT_EQ(b.box->checkState(), Qt::PartiallyChecked) << b.caption.toStdString();
        EXPECT_EQ(pageOf(b.box), b.page) << b.caption.toStdString();

        // The spy counts stateChanged, so each of the three clicks must emit exactly once.
        QSignalSpy changes(b.box, &QCheckBox::stateChanged);
        b.box->click();
        EXPECT_EQ(b.box->checkState(), Qt::Checked);
        b.box->click();
        EXPECT_EQ(b.box->checkState(), Qt::Unchecked);
        b.box->click();
        // The third click is the telling one: a plain tristate QCheckBox steps from Unchecked to
        // partially checked, here it must reach Checked.
        EXPECT_EQ(b.box->checkState(), Qt::Checked);
        EXPECT_EQ(changes.count(), 3);
        // Code can still set grey again.
        b.box->setCheckState(Qt::PartiallyChecked);
        EXPECT_EQ(b.box->checkState(), Qt::PartiallyChecked);
    }
}

TEST_F(DevicePagesTest, DiagnosticStatesAndLamps)
{
    // All state lamps and the alarm lamp start in this light yellow.
    const QColor yellow(255, 255, 128);
    for (int i = 0; i < DevicePages::StateCount; ++i) {
        EXPECT_EQ(pages.lblState(i)->text(), QStringLiteral("---")) << i;
        EXPECT_EQ(pages.shapeState(i)->color(), yellow) << i;
        EXPECT_EQ(pageOf(pages.lblState(i)), DevicePages::Diagnostics);
        EXPECT_EQ(pageOf(pages.shapeState(i)), DevicePages::Diagnostics);
    }
    EXPECT_EQ(pages.shapeAlarm()->color(), yellow);
    EXPECT_EQ(pages.shapeAlarm()->shape(), Lamp::Shape::Circle);
    // The lamp reports back the colour it was given, compared as a QColor.
    pages.shapeAlarm()->setColor(Qt::red);
    EXPECT_EQ(pages.shapeAlarm()->color(), QColor(Qt::red));
}

// Frames carry their captions, in page order, and the fixed texts are where the user reads them.
TEST_F(DevicePagesTest, FramesAndFixedTexts)
{
    // Order must match frames(), which lists them in page order: Alarm and DI / DO have two frames
    // each, AI / AO has three.
    const QList<QPair<QString, int>> frames{
        {"actual values controller", DevicePages::ActualValues},
        {"controller setpoints", DevicePages::Setpoints},
        {"special functions of operator terminal and motion detector", DevicePages::SpecialFunctions},
        {"alarm times", DevicePages::Alarm},
        {"alarm transmission", DevicePages::Alarm},
        {"digital input (DI1)", DevicePages::DiDo},
        {"digital input (DI2)", DevicePages::DiDo},
        {"mode operation and change mode", DevicePages::Mode},
        {"diagnostic functions", DevicePages::Diagnostics},
        {"Analog Input", DevicePages::AiAo},
        {"Analog Output", DevicePages::AiAo},
        {"C value", DevicePages::AiAo},
        {"observation modes and control tolerances", DevicePages::Observe},
        {"control settings", DevicePages::Control},
    };
    const QList<QGroupBox *> actual = pages.frames();
    ASSERT_EQ(actual.size(), frames.size());
    for (int k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(actual.at(k)->title(), frames.at(k).first);
        EXPECT_EQ(pageOf(actual.at(k)), frames.at(k).second) << frames.at(k).first.toStdString();
    }

    // findChildren searches at any depth, so labels nested inside frames count too.
    auto labelTexts = [this](int page) {
        QStringList texts;
        for (const QLabel *label : pages.widget(page)->findChildren<QLabel *>())
            texts.append(label->text());
        return texts;
    };
    const QList<QPair<int, QString>> fixedTexts{
        {DevicePages::AiAo, QStringLiteral("at 90° please enter 230, at 60° please enter 185")},
        {DevicePages::AiAo, QStringLiteral("based on l/s")},
        {DevicePages::Observe, QStringLiteral("volume flow transmission tolerance :")},
        {DevicePages::Diagnostics, QStringLiteral("reference switch fault:")},
        {DevicePages::Mode, QStringLiteral("Priority (digital input / LON)")},
        {DevicePages::SpecialFunctions, QStringLiteral("min")},
    };
    // contains needs a label whose text is exactly this string.
    for (const auto &[page, text] : fixedTexts)
        EXPECT_TRUE(labelTexts(page).contains(text)) << text.toStdString();
    // The transmission tolerance keeps its own "l/s", not a flow unit label.
    const QStringList observe = labelTexts(DevicePages::Observe);
    // Exactly one l/s label on Observe; the flow unit labels sit on ActualValues, Setpoints and
    // Control.
    EXPECT_EQ(observe.count(QStringLiteral("l/s")), 1);
}

// A page is laid out when first shown; its controls hold values before that, and keep them.
TEST(DevicePagesBuilt, APageIsBuiltWhenFirstShownAndItsValuesWaitForIt)
{
    // No buildAllPages here: only the pages built when the widget is shown exist at first.
    DevicePages pages;
    pages.resize(pages.sizeHint());
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
    EXPECT_TRUE(pages.isBuilt(DevicePages::ActualValues)) << "the page shown first";
    // sizingPages are built together with the first page; the cases below must lie outside this
    // set, or the ASSERT_FALSE stops the test.
    for (const int page : DevicePages::sizingPages())
        EXPECT_TRUE(pages.isBuilt(page)) << page;
    // Fields, state labels, lists and check boxes of pages never shown take and give values.
    const struct
    {
        // page is the unbuilt page, write sets a value on one of its controls, kept reads it back.
        DevicePages::Page page;
        std::function<void()> write;
        std::function<bool()> kept;
    } cases[] = {
        {DevicePages::Mode, [&] { pages.txtMyNVCP(11)->setText(QStringLiteral("close")); },
         [&] { return pages.txtMyNVCP(11)->text() == QStringLiteral("close"); }},
        {DevicePages::Mode, [&] { pages.comModeChange(2)->setCurrentIndex(3); },
         [&] { return pages.comModeChange(2)->currentIndex() == 3; }},
        {DevicePages::Diagnostics, [&] { pages.lblState(1)->setText(QStringLiteral("active")); },
         [&] { return pages.lblState(1)->text() == QStringLiteral("active"); }},
        {DevicePages::AiAo, [&] { pages.txtMyNVCP(2)->setText(QStringLiteral("7.5")); },
         [&] { return pages.txtMyNVCP(2)->text() == QStringLiteral("7.5"); }},
        {DevicePages::Observe, [&] { pages.chkObserve(1)->setCheckState(Qt::Checked); },
         [&] { return pages.chkObserve(1)->checkState() == Qt::Checked; }},
        {DevicePages::Alarm, [&] { pages.chkAlarmTrans(4)->setCheckState(Qt::Unchecked); },
         [&] { return pages.chkAlarmTrans(4)->checkState() == Qt::Unchecked; }},
    };
    // Every page is asserted unbuilt before the write, so a page built too early fails here
    // instead of passing without testing anything.
    for (const auto &c : cases) {
        ASSERT_FALSE(pages.isBuilt(c.page)) << c.page;
        c.write();
    }
    // Each value is checked before its page is shown and again after setCurrentIndex builds it;
    // the second Mode case finds Mode already built and still checks its value.
    for (const auto &c : cases) {
        EXPECT_TRUE(c.kept()) << "before page " << c.page << " was shown";
        // Switching to the tab builds it; no event loop runs between this call and isBuilt.
        pages.setCurrentIndex(c.page);
        EXPECT_TRUE(pages.isBuilt(c.page)) << c.page;
        EXPECT_TRUE(c.kept()) << "on page " << c.page;
    }
    // Shown at once, with its frame, not an event round later.
    pages.setCurrentIndex(DevicePages::Setpoints);
    // isVisible needs the field, its frame and the tab page all shown, which holds only if the
    // build happened inside setCurrentIndex.
    EXPECT_TRUE(pages.txtMyNVCP(41)->isVisible());
    const QGroupBox *frame = qobject_cast<const QGroupBox *>(pages.txtMyNVCP(41)->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
}

// The pages built at once ask for the full size: no page shown later makes the tab control larger.
TEST(DevicePagesBuilt, ThePagesBuiltAtOnceSetTheSize)
{
    // Not shown and not built in full, so the size hints come only from the pages built at once.
    DevicePages pages;
    // The larger of sizeHint and minimumSizeHint is compared, since either can decide the size the
    // tab control takes.
    const QSize atOnce = pages.sizeHint().expandedTo(pages.minimumSizeHint());
    pages.buildAllPages();
    const QSize all = pages.sizeHint().expandedTo(pages.minimumSizeHint());
    EXPECT_EQ(atOnce, all);
    // Each page's own hint must fit inside the full size, so no page shown later can grow the tab
    // control.
    for (int page = 0; page < DevicePages::PageCount; ++page) {
        const QSize own = pages.widget(page)->sizeHint();
        EXPECT_LE(own.width(), all.width()) << page;
        EXPECT_LE(own.height(), all.height()) << page;
    }
}

// Renders every page to a PNG in the build folder, to look at the layout.
TEST_F(DevicePagesTest, RendersEveryPage)
{
    // ZX_PAGES_SHOT_DIR is a macro given at build time; mkpath also succeeds when the folder
    // already exists.
    const QString folder = QStringLiteral(ZX_PAGES_SHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    // A top-level window opens at most at two thirds of the screen; give the pages their full size.
    pages.resize(pages.sizeHint());
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
    for (int page = 0; page < pages.count(); ++page) {
        // The fixture has built every page, so grab shows each complete; files page0.png to
        // page9.png follow the tab index and are written again on every run.
        pages.setCurrentIndex(page);
        const QPixmap shot = pages.grab();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QStringLiteral("%1/page%2.png").arg(folder).arg(page)));
    }
}

} // namespace
