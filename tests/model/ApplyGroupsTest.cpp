/*
 * Tests the groups of configuration properties that are applied together: their names and pages,
 * how a typed word finds a group, and that each carried property sits in exactly one group on the
 * page of its field. It also checks which properties the default set leaves out and what points
 * gives for chosen names. A single NvCpTable instance supplies property indices by name, and
 * FieldTable links groups to page captions and fields.
 */
#include "model/ApplyGroups.h"
#include "model/FieldTable.h"
#include "model/NvCpTable.h"

#include <gtest/gtest.h>

namespace {
const NvCpTable kTable;

int indexOf(const char *name)
{
    return kTable.indexOfName(QString::fromLatin1(name));
}

TEST(ApplyGroups, NamesComeFromThePageCaptions)
{
    const struct
    {
        const char *caption;
        const char *name;
    } cases[] = {
        {"Setpoints", "setpoints"}, {"Special functions", "special"},
        {"Alarm", "alarm"},         {"DI / DO", "dido"},
        {"Mode", "mode"},           {"AI / AO", "aiao"},
        {"Observe", "observe"},     {"Control", "control"},
    };
    // The size check lets the loop index cases[i] without running past the array; the order of
    // all() must match the case order.
    ASSERT_EQ(ApplyGroups::all().size(), std::size(cases));
    for (qsizetype i = 0; i < ApplyGroups::all().size(); ++i) {
        const ApplyGroup &group = ApplyGroups::all().at(i);
        EXPECT_EQ(FieldTable::pageCaptions().at(group.page), QString::fromUtf8(cases[i].caption));
        EXPECT_EQ(group.name, QString::fromUtf8(cases[i].name));
    }
}

TEST(ApplyGroups, AWordNamesAGroupOrNone)
{
    // find ignores case and surrounding blanks and accepts a trailing "s" ("modes", "alarms"). The
    // page caption "DI / DO", a lone "s" and the empty word find nothing.
    const struct
    {
        const char *word;
        const char *group; // nullptr: none
    } cases[] = {
        {"setpoints", "setpoints"},
        {"Setpoints", "setpoints"},
        {" ALARM ", "alarm"},
        {"modes", "mode"},
        {"mode", "mode"},
        {"dido", "dido"},
        {"aiao", "aiao"},
        {"actual", nullptr},
        {"diagnostics", nullptr},
        {"", nullptr},
        {"s", nullptr},
        {"alarms", "alarm"},
        {"DI / DO", nullptr},
    };
    for (const auto &c : cases) {
        const ApplyGroup *group = ApplyGroups::find(QString::fromUtf8(c.word));
        if (!c.group) {
            EXPECT_EQ(group, nullptr) << c.word;
            continue;
        }
        // ASSERT stops before group is dereferenced when it is null.
        ASSERT_NE(group, nullptr) << c.word;
        EXPECT_EQ(group->name, QString::fromUtf8(c.group)) << c.word;
    }
}

// Each configuration property is carried by exactly one group, or is one the window only shows; no
// network variable is carried; a property shown in a field belongs to the group of that field's page.
TEST(ApplyGroups, EveryConfigurationPropertyHasOnePlace)
{
    // These two indices must have no holder even where their kind is Cp.
    const QList<int> neverCarried{indexOf("UCPTtimeLoop"), indexOf("UCPTversion")};
    for (int index = 0; index < NvCpTable::Count; ++index) {
        int holders = 0;
        for (const ApplyGroup &group : ApplyGroups::all())
            holders += group.points.count(index);
        const bool carried = kTable[index].kind == NvCpKind::Cp && !neverCarried.contains(index);
        EXPECT_EQ(holders, carried ? 1 : 0) << kTable[index].name.toStdString();
        if (!carried)
            continue;
        const ApplyGroup *group = ApplyGroups::groupOf(index);
        ASSERT_NE(group, nullptr);
        const int field = FieldTable::fieldOfDataPoint(index);
        // A property with no field gives a negative index, and the page check is skipped.
        if (field >= 0) {
            EXPECT_EQ(FieldTable::spec(field).page, group->page) << kTable[index].name.toStdString();
        }
    }
}

TEST(ApplyGroups, TheDefaultLeavesOutTheHoodsOwnCalibration)
{
    EXPECT_EQ(ApplyGroups::defaultNames(),
              (QStringList{"setpoints", "special", "alarm", "dido", "mode", "observe", "control"}));
    // An empty name list is taken here as the default set.
    const QList<int> carried = ApplyGroups::points({});
    for (const char *own : {"UCPTvoltMax", "UCPTvoltMin", "UCPTvelocMax", "UCPTvelocMin", "UCPTcOnboard",
                            "UCPTactuatorMax", "UCPTactuatorMin", "UCPTtimeLoop", "UCPTversion"})
        EXPECT_FALSE(carried.contains(indexOf(own))) << own;
    for (const char *shared : {"UCPTsetVmax", "UCPTalarmDelayV", "UCPTconfigDI1", "UCPTmodeChange",
                               "UCPTvTol", "UCPTlimitOpen", "UCPTstepCS"})
        EXPECT_TRUE(carried.contains(indexOf(shared))) << shared;
}

TEST(ApplyGroups, ChosenGroupsGiveTheirPropertiesInTableOrder)
{
    // Results follow table order, not name order: "setpoints", "alarm" gives 27..29 before 45..49.
    // "alarms" names alarm a second time and adds nothing, and an unknown name adds nothing.
    const struct
    {
        QStringList names;
        QList<int> points;
    } cases[] = {
        {{"setpoints"}, {45, 46, 47, 48, 49}},
        {{"setpoints", "alarm"}, {27, 28, 29, 45, 46, 47, 48, 49}},
        {{"alarm", "alarms"}, {27, 28, 29}},
        {{"aiao"}, {20, 21, 22, 23, 24, 25, 26}},
        {{"nothing"}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ApplyGroups::points(c.names), c.points) << c.names.join(QLatin1Char(' ')).toStdString();
}
} // namespace
