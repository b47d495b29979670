#include "model/NvCpTable.h"

#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
struct Fields
{
    std::vector<std::unique_ptr<QLineEdit>> owned;
    RawFields raw;
    Fields()
    {
        auto make = [this](QList<QLineEdit *> &list, int count) {
            for (int i = 0; i < count; ++i) {
                owned.push_back(std::make_unique<QLineEdit>());
                list.append(owned.back().get());
            }
        };
        make(raw.nvi, 3);
        make(raw.nvo, 13);
        make(raw.cp, 37);
    }
};
} // namespace

TEST(NvCpTable, BindsRawFieldsAndKeysByIndex)
{
    Fields fields;
    NvCpTable table;
    table.init(fields.raw);

    EXPECT_EQ(table[16].rawField, fields.raw.cp[0]);
    EXPECT_EQ(table[16].lnsKey, 0x10000000);
    EXPECT_EQ(table[52].rawField, fields.raw.cp[36]);
    EXPECT_EQ(table[52].lnsKey, 0x10000024);
    EXPECT_EQ(table[11].rawField, fields.raw.nvo[8]);
    EXPECT_EQ(table[11].name, QStringLiteral("nvoV_act"));
    EXPECT_EQ(table.indexOfMonitorTag(12), 11);
}

TEST(NvCpTable, RunsOfKindsTagsAndKeys)
{
    NvCpTable table;
    for (int i = 0; i < NvCpTable::Count; ++i) {
        const NvCpRecord &record = table[i];
        EXPECT_EQ(record.objectName, QStringLiteral("Monitor"));
        EXPECT_EQ(record.programName, QStringLiteral("Zephyrax01"));
        if (i < NvCpTable::FirstNvo) {
            EXPECT_EQ(record.kind, NvCpKind::Nvi) << i;
        } else if (i < NvCpTable::FirstCp) {
            EXPECT_EQ(record.kind, NvCpKind::Nvo) << i;
        } else {
            EXPECT_EQ(record.kind, NvCpKind::Cp) << i;
            EXPECT_EQ(record.monitorTag, 0) << i;
            EXPECT_EQ(record.lnsKey, 0x10000000 + i - NvCpTable::FirstCp) << i;
            EXPECT_EQ(record.typeName, record.name) << i;
            continue;
        }
        EXPECT_EQ(record.monitorTag, i + 1) << i;
        EXPECT_EQ(record.lnsKey, i + 3) << i;
    }
    EXPECT_EQ(table.indexOfMonitorTag(54), -1);
}

TEST(NvCpTable, RefillKeepsLastValue)
{
    NvCpTable table;
    table[46].lastValue = QStringLiteral("350");
    table.init(RawFields{});
    EXPECT_EQ(table[46].lastValue, QStringLiteral("350"));
}
