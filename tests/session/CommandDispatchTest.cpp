// Object path rules and target resolution of the command road.
#include "host/CommandDispatch.h"
#include "host/DeviceSession.h"
#include "host/SplitAt.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitAtTest, HeadStaysAsItIsAndRestLosesBlanksAtBothEnds)
{
    struct Case
    {
        const char *text, *separator, *head, *rest;
    };
    for (const Case &c : {
             Case{"Lab2/Floor3/Hood7", "/", "Lab2", "Floor3/Hood7"},
             Case{" Lab2 /  Floor3 ", "/", " Lab2 ", "Floor3"},
             Case{"Hood7", "/", "Hood7", ""},
             Case{"/Hood7", "/", "", "Hood7"},
             Case{"a:b:c", ":", "a", "b:c"},
             Case{"Hood7:", ":", "Hood7", ""},
             Case{"", "/", "", ""},
         }) {
        const SplitResult split = SplitAt(QLatin1String(c.text), QLatin1String(c.separator));
        EXPECT_EQ(split.head, QLatin1String(c.head)) << c.text;
        EXPECT_EQ(split.rest, QLatin1String(c.rest)) << c.text;
    }
}

TEST(SplitObjectPathTest, EndsAtTheFirstEmptyElement)
{
    struct Case
    {
        const char *name;
        QStringList elements;
    };
    const Case cases[] = {
        {"Lab2/Floor3/Hood7", {QStringLiteral("Lab2"), QStringLiteral("Floor3"), QStringLiteral("Hood7")}},
        {"/Lab2/Floor3", {}},
        {"Lab2//Floor3/Hood7", {QStringLiteral("Lab2")}},
        {"Lab2 / Floor3/ Hood7 ",
         {QStringLiteral("Lab2 "), QStringLiteral("Floor3"), QStringLiteral("Hood7")}},
        {"Hood7", {QStringLiteral("Hood7")}},
        {"Lab2/Floor3/", {QStringLiteral("Lab2"), QStringLiteral("Floor3")}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommandDispatch::SplitObjectPath(QLatin1String(c.name)), c.elements) << c.name;
}

TEST(PathElementTest, ColonFormsAndBounds)
{
    const QStringList path = {QStringLiteral("Lab2"), QStringLiteral("net:Floor3"),
                              QStringLiteral("x: Hood7 "), QStringLiteral("Hood7:"),
                              QStringLiteral("Hood7: ")};
    struct Case
    {
        int n;
        bool afterColon;
        const char *element;
    };
    for (const Case &c : {
             Case{0, true, ""},
             Case{6, true, ""},
             Case{-1, false, ""},
             Case{1, true, "Lab2"},
             Case{2, true, "Floor3"},
             Case{2, false, "net:Floor3"},
             Case{3, true, "Hood7"},
             Case{4, true, "Hood7:"},
             Case{5, true, "Hood7: "},
         })
        EXPECT_EQ(CommandDispatch::PathElement(path, c.n, c.afterColon), QLatin1String(c.element))
            << c.n << " " << c.afterColon;
}

TEST(DeviceTemplateLabelTest, NameUpToTheFirstBracketAndTheProgramId)
{
    EXPECT_EQ(DeviceSession::DeviceTemplateLabel(QStringLiteral("KELM ZX01 [v2] [x]"),
                                                 QStringLiteral("9000B3500A040440")),
              QStringLiteral("Rede. Kelm GmbH KELM ZX01  (9000B3500A040440)"));
    EXPECT_EQ(
        DeviceSession::DeviceTemplateLabel(QStringLiteral("KELM ZX01"), QStringLiteral("9000B3500A040440")),
        QStringLiteral("Rede. Kelm GmbH KELM ZX01 (9000B3500A040440)"));
    EXPECT_EQ(DeviceSession::DeviceTemplateLabel(QStringLiteral("[x]"), QStringLiteral("P")),
              QStringLiteral("Rede. Kelm GmbH  (P)"));
}

} // namespace
