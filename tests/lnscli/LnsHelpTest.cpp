// The help of lns: each command's text is written once; `lns help` (and so the manual page) gathers them.
#include "tests/support/ToolRun.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

ToolRun lns(const QStringList &args)
{
    return ToolRun::run(QStringLiteral("lns"), args);
}

// The names in the "Commands:" list of the whole help.
QStringList listedCommands(const QString &help)
{
    QStringList names;
    const qsizetype start = help.indexOf(QStringLiteral("\nCommands:\n"));
    if (start < 0)
        return names;
    static const QRegularExpression entry(QStringLiteral("^  (\\S+)  +\\S"));
    for (const QString &line : help.mid(start + 11).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = entry.match(line);
        if (!match.hasMatch())
            break;
        names.append(match.captured(1));
    }
    return names;
}

TEST(LnsHelp, EachCommandsHelpIsPartOfTheWholeHelp)
{
    const ToolRun whole = lns({QStringLiteral("help")});
    ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    EXPECT_TRUE(whole.outText().startsWith(QStringLiteral("Usage: lns COMMAND")));
    EXPECT_EQ(lns({QStringLiteral("--help")}).out, whole.out);

    const QStringList names = listedCommands(whole.outText());
    for (const char *command : {"setup", "reg", "db", "sim", "director"})
        EXPECT_TRUE(names.contains(QLatin1String(command))) << command;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const ToolRun own = lns({name, QStringLiteral("--help")});
        ASSERT_EQ(own.exitCode, 0) << own.err.toStdString();
        EXPECT_TRUE(own.err.isEmpty());
        EXPECT_TRUE(own.outText().startsWith(QStringLiteral("Usage: lns ") + name)) << own.out.toStdString();
        EXPECT_EQ(lns({QStringLiteral("help"), name}).out, own.out);
        EXPECT_EQ(lns({name, QStringLiteral("-h")}).out, own.out);
        // Under the command's heading, the whole help says the same.
        const QString body = own.outText().mid(own.outText().indexOf(QLatin1Char('\n')) + 1);
        EXPECT_TRUE(whole.outText().contains(QStringLiteral("\nlns %1:\n").arg(name) + body))
            << whole.out.toStdString();
        // Every line is indented under the heading, so that the manual page keeps the text in its section.
        for (const QString &line : body.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            EXPECT_TRUE(line.startsWith(QStringLiteral("  "))) << line.toStdString();
    }
}

TEST(LnsHelp, UsageErrorsShowTheOverviewAndExitTwo)
{
    for (const QStringList &args :
         {QStringList(), QStringList({QStringLiteral("nonsense")}),
          QStringList({QStringLiteral("help"), QStringLiteral("nonsense")}),
          QStringList({QStringLiteral("help"), QStringLiteral("db"), QStringLiteral("more")})}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const ToolRun run = lns(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.errText().contains(QStringLiteral("Usage: lns COMMAND"))) << run.err.toStdString();
        EXPECT_FALSE(run.errText().contains(QStringLiteral("\nlns db:\n")));
    }
}

} // namespace
