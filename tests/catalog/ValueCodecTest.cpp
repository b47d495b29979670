#include "platform/catalog/ValueCodec.h"
#include "tests/support/TempLnsRoot.h"

#include <gtest/gtest.h>

namespace {

QString setFolder()
{
    return TempLnsRoot::sourceDir() +
           QStringLiteral("/resources/types/User/Vorivovi Kelm GmbH/Vorivovi Kelm GmbH");
}

const ResourceSet &deviceTypes()
{
    static const ResourceSet set = ResourceSet::load(setFolder());
    return set;
}

struct RoundTrip
{
    const char *type;
    QByteArray raw;
    const char *text;
};

void checkRoundTrips(const ValueCodec &codec, std::initializer_list<RoundTrip> cases)
{
    for (const RoundTrip &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        EXPECT_EQ(codec.format(QLatin1String(c.type), c.raw), QLatin1String(c.text));
        EXPECT_EQ(codec.parse(QLatin1String(c.type), QLatin1String(c.text)), c.raw);
    }
}

struct Rejected
{
    const char *type;
    const char *text;
    int number;
    const char *reason;
};

void checkRejected(const ValueCodec &codec, std::initializer_list<Rejected> cases)
{
    for (const Rejected &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " \"" + c.text + "\"");
        try {
            codec.parse(QLatin1String(c.type), QLatin1String(c.text));
            ADD_FAILURE() << "accepted";
        } catch (const LnsError &e) {
            EXPECT_EQ(e.number(), c.number);
            // The description names the value, the type and why.
            EXPECT_TRUE(e.description().contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.text))))
                << qPrintable(e.description());
            EXPECT_TRUE(e.description().contains(ValueCodec::plainTypeName(QLatin1String(c.type))))
                << qPrintable(e.description());
            EXPECT_TRUE(e.description().contains(QLatin1String(c.reason))) << qPrintable(e.description());
        }
    }
}

QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int v : b)
        out.append(char(v));
    return out;
}

} // namespace

TEST(ValueCodec, StandardTypes)
{
    const ValueCodec codec;
    checkRoundTrips(codec, {
                               // Item 1 is the most significant bit of the first byte.
                               {"SNVT_state", bytes({0x80, 0x01}), "1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1"},
                               {"SNVT_state", bytes({0x04, 0x00}), "0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0"},
                               {"SNVT_switch", bytes({200, 1}), "100.0 1"},
                               {"SNVT_switch", bytes({101, 0}), "50.5 0"},
                               {"SNVT_switch", bytes({0, 0xFF}), "0.0 -1"},
                               {"SNVT_flow", bytes({0x01, 0x5E}), "350"},
                               {"SNVT_flow#SI", bytes({0x00, 0x00}), "0"},
                               {"SNVT_speed_mil", bytes({0x01, 0xF4}), "0.500"},
                               {"SNVT_speed_mil#SI", bytes({0x04, 0xD2}), "1.234"},
                           });
    checkRejected(codec, {
                             {"SNVT_state", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2", 4002, "16 items"},
                             {"SNVT_state", "0,0,0", 4002, "16 items"},
                             {"SNVT_switch", "100.5 1", 4001, "out of range"},
                             {"SNVT_switch", "50.0 2", 4001, "-1 to 1"},
                             {"SNVT_switch", "50.0", 4002, "2 numbers"},
                             {"SNVT_flow", "65535", 4001, "0 to 65534"},
                             {"SNVT_flow", "-1", 4001, "out of range"},
                             {"SNVT_flow", "3.5e2", 4002, "a number expected"},
                             {"SNVT_flow", "", 4002, "a number expected"},
                             {"SNVT_speed_mil", "0,500", 4002, "a number expected"},
                         });
    // More decimals than shown are rounded to the type's resolution.
    EXPECT_EQ(codec.parse(QStringLiteral("SNVT_flow"), QStringLiteral(" 350.4 ")), bytes({0x01, 0x5E}));
    EXPECT_EQ(codec.rawSize(QStringLiteral("SNVT_switch")), 2);
}

TEST(ValueCodec, DeviceTypesWithoutResourceFilesAreHexBytes)
{
    const ValueCodec codec;
    EXPECT_FALSE(codec.knowsType(QStringLiteral("UNVT_voltAI")));
    EXPECT_EQ(codec.rawSize(QStringLiteral("UNVT_voltAI")), -1);
    checkRoundTrips(codec, {
                               {"UNVT_voltAI", bytes({0x02, 0x0B}), "02 0B"},
                               {"#9000B3500A040440[3].UNVT_voltAI", bytes({0x0A, 0x3F}), "0A 3F"},
                               {"UCPTmodeChange", bytes({0, 0, 0, 0x10, 0x08, 0x04, 0x02, 0x01}),
                                "00 00 00 10 08 04 02 01"},
                           });
    EXPECT_EQ(codec.parse(QStringLiteral("UNVT_voltAI"), QStringLiteral("0a 3f")), bytes({0x0A, 0x3F}));
    checkRejected(codec, {
                             {"UNVT_voltAI", "5.23", 4002, "hex bytes"},
                             {"UNVT_voltAI", "", 4002, "hex bytes"},
                             {"UNVT_voltAI", "0A3F", 4002, "hex bytes"},
                         });
    try {
        codec.parse(QStringLiteral("UNVT_voltAI"), QStringLiteral("0A"), 2);
        ADD_FAILURE();
    } catch (const LnsError &e) {
        EXPECT_EQ(e.number(), 4002);
        EXPECT_TRUE(e.description().contains(QStringLiteral("2 hex bytes")));
    }
}

TEST(ValueCodec, DeviceTypesWithResourceFiles)
{
    const ValueCodec codec(&deviceTypes());
    EXPECT_TRUE(codec.knowsType(QStringLiteral("#9000B3500A040440[3].UNVT_voltAI")));
    checkRoundTrips(codec, {
                               {"UNVT_voltAI", bytes({0x02, 0x0B}), "5.23"},
                               {"#9000B3500A040440[3].UNVT_voltMDT", bytes({0x03, 0xE8}), "10.00"},
                               {"UNVT_voltMDTzero", bytes({0xFF, 0x9C}), "-1.00"},
                               {"UNVT_simultanLev", bytes({100}), "100"},
                               {"UCPTsetVmax", bytes({0x01, 0x2C}), "300"},
                               {"UCPTsetVeloc", bytes({0x01, 0xF4}), "0.500"},
                               {"UCPTvTol", bytes({10, 0}), "10 0"},
                               {"UCPTvOutTol", bytes({5, 0}), "5 0"},
                               {"UCPTtimeLoop", bytes({0x00, 0x0A}), "1.0"},
                               {"UCPTversion", bytes({0x00, 0x6B}), "1.07"},
                               {"UCPTconfigDI1", bytes({0x04, 0x00}), "0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0"},
                               {"UCPTconfigControl", bytes({0x90, 0x00}), "1,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0"},
                           });
    // Mode change matrix: items 28, 37, 46, 55 and 64 set (one per group 4..8).
    QStringList items(64, QStringLiteral("0"));
    for (int item : {28, 37, 46, 55, 64})
        items[item - 1] = QStringLiteral("1");
    const QByteArray modeRaw = bytes({0, 0, 0, 0x10, 0x08, 0x04, 0x02, 0x01});
    EXPECT_EQ(codec.format(QStringLiteral("UCPTmodeChange"), modeRaw), items.join(QLatin1Char(',')));
    EXPECT_EQ(codec.parse(QStringLiteral("UCPTmodeChange"), items.join(QLatin1Char(','))), modeRaw);
    checkRejected(codec, {
                             {"UNVT_voltAI", "10.01", 4001, "0.00 to 10.00"},
                             {"UNVT_voltAI", "-0.01", 4001, "out of range"},
                             {"UNVT_voltAI", "02 0B", 4002, "a number expected"},
                             {"UCPTsetVmax", "abc", 4002, "a number expected"},
                             {"UCPTsetVmax", "2001", 4001, "0 to 2000"},
                             {"UCPTvTol", "10", 4002, "2 numbers"},
                             {"UCPTvTol", "101 0", 4001, "0 to 100"},
                             {"UCPTvTol", "10 x", 4002, "\"x\" is not a number"},
                             {"UCPTmodeChange", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", 4002, "64 items"},
                         });
    try {
        codec.format(QStringLiteral("UNVT_voltAI"), bytes({0x02}));
        ADD_FAILURE();
    } catch (const LnsError &e) {
        EXPECT_EQ(e.number(), 4003);
    }
}

TEST(ValueCodec, HalfwayValuesRoundAwayFromZeroAtTheTypesResolution)
{
    // The tie rule of docs/formats.md, judged on the decimal text (0.145 is a tie, although the
    // nearest binary double lies just below it).
    const ValueCodec codec(&deviceTypes());
    struct Case
    {
        const char *type;
        const char *text;
        QByteArray raw;
    };
    const Case cases[] = {
        {"SNVT_flow", "350.5", bytes({0x01, 0x5F})},         // 351, not 350 (half to even)
        {"SNVT_flow", "351.5", bytes({0x01, 0x60})},         // 352
        {"SNVT_flow", "350.4999", bytes({0x01, 0x5E})},      // below the tie: 350
        {"SNVT_flow", "0.5", bytes({0x00, 0x01})},           //
        {"SNVT_speed_mil", "0.0005", bytes({0x00, 0x01})},   // 1 mm/s
        {"SNVT_speed_mil", "1.2345", bytes({0x04, 0xD3})},   // 1.235
        {"SNVT_switch", "0.25 0", bytes({1, 0})},            // 0.5 % steps: 0.25 is halfway
        {"SNVT_switch", "50.75 -0.5", bytes({102, 0xFF})},   // 51.0, state -1
        {"UNVT_voltAI", "0.145", bytes({0x00, 0x0F})},       // 0.15 V
        {"UNVT_voltAI", "0.555", bytes({0x00, 0x38})},       // 0.56 V
        {"UNVT_voltMDTzero", "-0.145", bytes({0xFF, 0xF1})}, // -0.15 V
        {"UCPTtimeLoop", "1.05", bytes({0x00, 0x0B})},       // 1.1 s
        {"UCPTsetVeloc", "0.3335", bytes({0x01, 0x4E})},     // 0.334 m/s
        {"UCPTvTol", "9.5 0.5", bytes({10, 1})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        EXPECT_EQ(codec.parse(QLatin1String(c.type), QLatin1String(c.text)), c.raw);
    }
    // A tie at the top of the range rounds out of it.
    checkRejected(codec, {{"UNVT_voltAI", "10.005", 4001, "0.00 to 10.00"}});
}

TEST(ValueCodec, DefaultsAreTheDocumentedSettings)
{
    const ValueCodec codec(&deviceTypes());
    struct Case
    {
        const char *type;
        const char *text;
    };
    const Case cases[] = {
        {"UCPTsetVmax", "300"},
        {"UCPTsetVmin", "100"},
        {"UCPTsetVreduced", "150"},
        {"UCPTsetVemerg", "400"},
        {"UCPTsetVeloc", "0.500"},
        {"UCPTvTol", "10 0"},
        {"UCPTalarmDelayV", "10"},
        {"UCPTalarmTime", "30"},
        {"UCPTactuatorMax", "230"},
        {"UCPTactuatorMin", "0"},
        {"UCPTvoltMax", "10.00"},
        {"UCPTvoltMin", "0.00"},
        {"UCPTversion", "1.07"},
        {"UCPTconfigDI1", "0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0"},
        {"UCPTconfigDI2", "0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0"},
        {"UCPTconfigControl", "1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
        {"SNVT_switch", "0.0 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(codec.format(QLatin1String(c.type), codec.defaultValue(QLatin1String(c.type))),
                  QLatin1String(c.text));
    }
    // Mode change matrix: groups 4..8 (rows open, close, emergency, reduced, day) each keep their own mode.
    const QString modes =
        codec.format(QStringLiteral("UCPTmodeChange"), codec.defaultValue(QStringLiteral("UCPTmodeChange")));
    EXPECT_EQ(modes.mid(112, 15), QStringLiteral("0,0,0,0,0,0,0,1")); // day operation
    EXPECT_EQ(modes.mid(96, 15), QStringLiteral("0,0,0,0,0,0,1,0"));  // reduced operation
    EXPECT_EQ(modes.mid(80, 15), QStringLiteral("0,0,0,0,0,1,0,0"));  // emergency operation
    EXPECT_EQ(modes.mid(64, 15), QStringLiteral("0,0,0,0,1,0,0,0"));  // close
    EXPECT_EQ(modes.mid(48, 15), QStringLiteral("0,0,0,1,0,0,0,0"));  // open
    EXPECT_TRUE(codec.defaultValue(QStringLiteral("UNVT_unknown")).isEmpty());
}
