// The value rules of registration: version numbers, hexadecimal texts, command and class names, and
// the command line of the process.
#include "host/ProcessEntry.h"
#include "platform/core/LnsError.h"
#include "platform/ui/ConsolePrompts.h"
#include "registration/CommandNames.h"
#include "registration/HexConversion.h"
#include "registration/PlugInRegistration.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

// Each case traces ParseVersion. A second part of one digit is scaled by ten, so "1.2.3" gives
// minor 20 and its third part is dropped. Text after a blank is ignored, as in "1.10 beta". A
// missing dot gives minor 0. A text that does not start with a digit, the empty one included,
// gives 0.0. Both parts are clamped to 32767, so the minor of "1.123456" is 32767 as well.
TEST(ParseVersionTest, MajorAndMinorOfAVersionText)
{
    struct Case
    {
        const char *text;
        int major;
        int minor;
    };
    for (const Case &c : {
             Case{"1.0", 1, 0},
             Case{"1.5", 1, 50}, // one digit stands for tenths
             Case{"1.25", 1, 25},
             Case{"1.10 beta", 1, 10},
             Case{"2", 2, 0},
             Case{"", 0, 0},
             Case{"1.2.3", 1, 20},
             Case{"v1.0", 0, 0},
             Case{"70000.0", 32767, 0}, // too large for 16 bits: counts as the largest
             Case{"1.123456", 1, 32767},
         }) {
        const PlugInRegistration::Version version = PlugInRegistration::ParseVersion(QLatin1String(c.text));
        EXPECT_EQ(version.major, c.major) << c.text;
        EXPECT_EQ(version.minor, c.minor) << c.text;
    }
}

// HexToInt accepts plain digits in either case, with or without a "0x" or "&H" prefix, and reads
// the empty text as 0. Any other character, including a trailing blank, ends in LnsError 5. So
// does any value above 0x7FFFFFFF, so "80000000" is refused rather than read as a negative qint32,
// and nine digits are refused too.
TEST(HexConversionTest, HexToIntTakesOnlyTextsThatGiveThemselvesBack)
{
    struct Case
    {
        const char *text;
        std::optional<int> value; // nullopt: error 5
    };
    for (const Case &c : {
             Case{"40", 0x40},
             Case{"0x40", 0x40},
             Case{"&H41", 0x41},
             Case{"ff", 0xFF},
             Case{"", 0},
             Case{"4G", std::nullopt},
             Case{"4 ", std::nullopt},
             Case{"7FFFFFFF", 0x7FFFFFFF},
             Case{"80000000", std::nullopt},
             Case{"123456789", std::nullopt},
         }) {
        try {
            const qint32 value = HexConversion::HexToInt(QLatin1String(c.text));
            // ASSERT_TRUE stops the whole test at the first text that should have been refused but
            // gave a value, and prints that value.
            ASSERT_TRUE(c.value.has_value()) << c.text << " gave " << value;
            EXPECT_EQ(value, *c.value) << c.text;
        } catch (const LnsError &error) {
            // A refused text must be one the case expects to fail, and the error must carry both
            // number 5 and its fixed description.
            EXPECT_FALSE(c.value.has_value()) << c.text;
            EXPECT_EQ(error.number(), 5);
            EXPECT_EQ(error.description(), QStringLiteral("Invalid procedure call or argument"));
        }
    }
}

// HexText pads the value with leading zeros to the given width and keeps only the lowest digits
// when the value is wider: 0x1234 at width 2 gives "34", -1 at width 4 gives the low sixteen bits
// "FFFF", and width 0 gives an empty string.
TEST(HexConversionTest, HexTextPadsAndCuts)
{
    EXPECT_EQ(HexConversion::HexText(0x40, 2), QStringLiteral("40"));
    EXPECT_EQ(HexConversion::HexText(5, 2), QStringLiteral("05"));
    EXPECT_EQ(HexConversion::HexText(0x1234, 2), QStringLiteral("34"));
    EXPECT_EQ(HexConversion::HexText(-1, 4), QStringLiteral("FFFF"));
    EXPECT_EQ(HexConversion::HexText(7, 0), QString());
}

// Known numbers get fixed names, and the gaps between them fall back to a generated text: 49 and
// 53 lie between known object types. The object-type fallback puts an extra blank before a
// non-negative number but none before a minus sign, hence two blanks in "=  49" and one in "= -3".
TEST(CommandNamesTest, NamesAndTheirFallbacks)
{
    EXPECT_EQ(CommandNames::CommandName(13), QStringLiteral("Configure"));
    EXPECT_EQ(CommandNames::CommandName(50), QStringLiteral("Register"));
    EXPECT_EQ(CommandNames::CommandName(61), QStringLiteral("Monitor Recovery"));
    EXPECT_EQ(CommandNames::CommandName(99), QStringLiteral("Custom command 99"));
    EXPECT_EQ(CommandNames::CommandName(-2), QStringLiteral("Custom command -2"));
    EXPECT_EQ(CommandNames::ObjectTypeName(0), QStringLiteral("Object Server"));
    EXPECT_EQ(CommandNames::ObjectTypeName(7), QStringLiteral("Application Device"));
    EXPECT_EQ(CommandNames::ObjectTypeName(48), QStringLiteral("Detail Info"));
    EXPECT_EQ(CommandNames::ObjectTypeName(49), QStringLiteral("Custom ID =  49"));
    EXPECT_EQ(CommandNames::ObjectTypeName(50), QStringLiteral("Extension"));
    EXPECT_EQ(CommandNames::ObjectTypeName(52), QStringLiteral("Recovery Status"));
    EXPECT_EQ(CommandNames::ObjectTypeName(53), QStringLiteral("Custom ID =  53"));
    EXPECT_EQ(CommandNames::ObjectTypeName(-3), QStringLiteral("Custom ID = -3"));
}

// Switches match whole arguments in any case, after the blanks around them are trimmed. One
// argument may carry both deregistration switches separated by one blank. Two blanks, a mode other
// than -1, 0 or 1, or any extra unknown argument leave the plain Window action, and so does an
// empty command line.
TEST(CommandLineTest, SwitchesAreComparedWhole)
{
    using Action = ProcessEntry::Action;
    struct Case
    {
        QStringList args;
        Action action;
        int mode;
    };
    const QString two = QStringLiteral("/deregplugin  /deregmode:1"); // two blanks in one argument
    for (const Case &c : {
             Case{{QStringLiteral("/regplugin")}, Action::RegPlugIn, 0},
             Case{{QStringLiteral("  /REGPLUGIN ")}, Action::RegPlugIn, 0},
             Case{{QStringLiteral("/deregplugin")}, Action::DeregPlugIn, 0},
             Case{{QStringLiteral("/deregplugin"), QStringLiteral("/deregmode:-1")}, Action::DeregPlugIn, -1},
             Case{{QStringLiteral("/DeregPlugIn /DEREGMODE:0")}, Action::DeregPlugIn, 0},
             Case{{QStringLiteral("/deregplugin"), QStringLiteral("/deregmode:1")}, Action::DeregPlugIn, 1},
             Case{{two}, Action::Window, 0},
             Case{{QStringLiteral("/deregplugin"), QStringLiteral("/deregmode:2")}, Action::Window, 0},
             Case{{QStringLiteral("/regplugin"), QStringLiteral("now")}, Action::Window, 0},
             Case{{}, Action::Window, 0},
             Case{{QStringLiteral("hello")}, Action::Window, 0},
             Case{{QStringLiteral("-Embedding")}, Action::Automation, 0},
             Case{{QStringLiteral("-embedding")}, Action::Automation, 0},
             Case{{QStringLiteral("/EMBEDDING")}, Action::Automation, 0},
             Case{{QStringLiteral("/regserver")}, Action::RegServer, 0},
             Case{{QStringLiteral("/UnRegServer")}, Action::UnregServer, 0},
             Case{{QStringLiteral("--help")}, Action::Help, 0},
             Case{{QStringLiteral("--version")}, Action::Version, 0},
             Case{{QStringLiteral(" --VERSION ")}, Action::Version, 0},
         }) {
        const ProcessEntry::CommandLine line = ProcessEntry::parse(c.args);
        // Joining with '|' shows in a failure message where one argument ends and the next begins.
        EXPECT_EQ(line.action, c.action) << qPrintable(c.args.join(QLatin1Char('|')));
        EXPECT_EQ(line.deregisterMode, c.mode) << qPrintable(c.args.join(QLatin1Char('|')));
    }
}

// A console that cannot ask picks an answer on its own: Ok for an Ok box, No for Yes/No unless Yes
// is the default button, and Abort for Abort/Retry/Ignore. Choosing a file gives an empty path.
TEST(ConsolePromptsTest, BoxesBecomeLinesAndAnswersThatChangeNothing)
{
    // The temporary file takes what the console writes, so the output can be read back after
    // rewinding.
    FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ConsolePrompts console(stream);
    struct Case
    {
        PromptButtons buttons;
        PromptAnswer defaultButton;
        PromptAnswer answer;
    };
    for (const Case &c : {Case{PromptButtons::Ok, PromptAnswer::None, PromptAnswer::Ok},
                          Case{PromptButtons::YesNo, PromptAnswer::None, PromptAnswer::No},
                          Case{PromptButtons::YesNo, PromptAnswer::Yes, PromptAnswer::Yes},
                          Case{PromptButtons::AbortRetryIgnore, PromptAnswer::None, PromptAnswer::Abort}})
        EXPECT_EQ(console.ask({QStringLiteral("a\rb\r\nc"), QStringLiteral("T"), c.buttons, PromptIcon::Error,
                               c.defaultButton}),
                  c.answer);
    EXPECT_EQ(console.chooseFile({QStringLiteral("Pick"), QString(), QString(), false}), QString());
    std::rewind(stream);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
    // The first line is the title, a colon and the text, with each "\r" and "\r\n" turned into " /
    // ".
    EXPECT_STREQ(line, "T: a / b / c\n");
    std::fclose(stream);
}
