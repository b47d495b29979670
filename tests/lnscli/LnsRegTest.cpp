#include "platform/registry/RegistryStore.h"
#include "tests/support/TempLnsRoot.h"
#include "tests/support/ToolRun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

QStringList reg(std::initializer_list<const char *> parts)
{
    QStringList args{QStringLiteral("reg")};
    for (const char *part : parts)
        args << QString::fromUtf8(part);
    return args;
}

class LnsRegTest : public ::testing::Test
{
protected:
    TempLnsRoot root;
};

TEST_F(LnsRegTest, SetAndQueryOneValue)
{
    struct Case
    {
        QStringList set;
        QStringList query;
        QByteArray printed;
    };
    const std::vector<Case> cases = {
        {reg({"set", "HKLM", "SOFTWARE\\LonWorks", "LonWorks Path", "/opt/lon works"}),
         reg({"query", "HKEY_LOCAL_MACHINE", "software\\lonworks", "LONWORKS PATH"}), "/opt/lon works\n"},
        {reg({"set", "HKCU", "A\\B", "n", "4294967295", "--dword"}), reg({"query", "hkcu", "a\\b", "N"}),
         "4294967295\n"},
        {reg({"set", "HKCU", "A\\B", "hex", "0x10", "--dword"}), reg({"query", "HKCU", "A\\B", "hex"}),
         "16\n"},
        {reg({"set", "HKCU", "A\\B", "bin", "00FF7a", "--binary"}), reg({"query", "HKCU", "A\\B", "bin"}),
         "00ff7a\n"},
        {reg({"set", "HKLM", "K", "", "the default"}), reg({"query", "HKLM", "K", ""}), "the default\n"},
        {reg({"set", "HKLM", "K", "empty", ""}), reg({"query", "HKLM", "K", "empty"}), "\n"},
        {reg({"set", "HKLM", "K", "utf8", "m³/h"}), reg({"query", "HKLM", "K", "utf8"}), "m\xC2\xB3/h\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set.join(QLatin1Char(' ')).toStdString());
        const ToolRun set = ToolRun::run(QStringLiteral("lns"), c.set);
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
        const ToolRun query = ToolRun::run(QStringLiteral("lns"), c.query);
        EXPECT_EQ(query.exitCode, 0) << query.err.toStdString();
        EXPECT_EQ(query.out, c.printed);
    }
}

TEST_F(LnsRegTest, QueryKeyListsValuesThenSubkeys)
{
    RegistryStore store;
    store.setString(RegistryStore::LocalMachine, QStringLiteral("Top"), QString(), QStringLiteral("default"));
    store.setDWord(RegistryStore::LocalMachine, QStringLiteral("Top"), QStringLiteral("Count"), 3);
    store.setBinary(RegistryStore::LocalMachine, QStringLiteral("Top"), QStringLiteral("Raw"),
                    QByteArray("\x01\xab", 2));
    store.setString(RegistryStore::LocalMachine, QStringLiteral("Top"), QStringLiteral("Name"),
                    QStringLiteral("x"));
    store.createKey(RegistryStore::LocalMachine, QStringLiteral("Top\\Sub B"));
    store.createKey(RegistryStore::LocalMachine, QStringLiteral("Top\\sub a\\deeper"));

    const ToolRun run = ToolRun::run(QStringLiteral("lns"), reg({"query", "HKLM", "TOP"}));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray("\tREG_SZ\tdefault\n"
                                  "Count\tREG_DWORD\t3\n"
                                  "Raw\tREG_BINARY\t01ab\n"
                                  "Name\tREG_SZ\tx\n"
                                  "[sub a]\n"
                                  "[Sub B]\n"));
}

TEST_F(LnsRegTest, MissingThingsExitOneWithAMessage)
{
    RegistryStore store;
    store.setString(RegistryStore::LocalMachine, QStringLiteral("K"), QStringLiteral("v"),
                    QStringLiteral("1"));
    for (const QStringList &args : {reg({"query", "HKLM", "K", "missing"}), reg({"query", "HKLM", "Missing"}),
                                    reg({"query", "HKCU", "K", "v"}), reg({"delete", "HKLM", "K", "missing"}),
                                    reg({"delete", "HKLM", "Missing"})}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const ToolRun run = ToolRun::run(QStringLiteral("lns"), args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.startsWith("lns reg: ")) << run.err.toStdString();
    }
}

TEST_F(LnsRegTest, UsageErrorsExitTwo)
{
    for (const QStringList &args :
         {reg({}), reg({"query"}), reg({"query", "HKLM"}), reg({"list", "HKLM", "K"}),
          reg({"query", "HKXX", "K"}), reg({"query", "HKLM", "K", "v", "extra"}),
          reg({"set", "HKLM", "K", "v"}), reg({"set", "HKLM", "K", "v", "d", "more"}),
          reg({"set", "HKLM", "K", "v", "-1", "--dword"}),
          reg({"set", "HKLM", "K", "v", "4294967296", "--dword"}),
          reg({"set", "HKLM", "K", "v", "12x", "--binary"}),
          reg({"set", "HKLM", "K", "v", "1", "--dword", "--binary"}), reg({"delete", "HKLM", ""}),
          reg({"delete", "HKLM", "\\"})}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const ToolRun run = ToolRun::run(QStringLiteral("lns"), args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains("Usage: lns reg")) << run.err.toStdString();
    }
    RegistryStore store;
    EXPECT_TRUE(store.subkeys(RegistryStore::LocalMachine, QString()).isEmpty()); // nothing was written
}

TEST_F(LnsRegTest, DeleteValueOrWholeTree)
{
    RegistryStore store;
    const QString key = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\KELM Zephyrax01");
    store.setString(RegistryStore::LocalMachine, key, QString(), QStringLiteral("record"));
    store.setString(RegistryStore::LocalMachine, key, QStringLiteral("Name"), QStringLiteral("n"));
    store.createKey(RegistryStore::LocalMachine, key + QStringLiteral("\\A\\B"));
    store.createKey(RegistryStore::LocalMachine, key + QStringLiteral("\\C"));

    EXPECT_EQ(
        ToolRun::run(QStringLiteral("lns"),
                     reg({"delete", "HKLM", "software\\lonworks\\lca\\plug-ins\\kelm zephyrax01", "name"}))
            .exitCode,
        0);
    EXPECT_FALSE(store.value(RegistryStore::LocalMachine, key, QStringLiteral("Name")).has_value());
    EXPECT_TRUE(store.value(RegistryStore::LocalMachine, key, QString()).has_value());

    const ToolRun tree = ToolRun::run(
        QStringLiteral("lns"), reg({"delete", "HKLM", "SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\KELM Zephyrax01"}));
    EXPECT_EQ(tree.exitCode, 0) << tree.err.toStdString();
    EXPECT_FALSE(store.keyExists(RegistryStore::LocalMachine, key));
    EXPECT_TRUE(
        store.keyExists(RegistryStore::LocalMachine, QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins")));
}

// Two chains of `lns reg set` runs, one after the other in each chain and the chains at the same time, as
// two scripts writing the store at once would: every value written must be there afterwards.
TEST_F(LnsRegTest, TwoWritingProcessesLoseNothing)
{
    constexpr int Chains = 2;
    constexpr int WritesEach = 100;
    struct Chain
    {
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        int next = 0;
        int failures = 0;
    };
    std::vector<Chain> chains(Chains);
    const auto startNext = [](Chain &chain, int index) {
        chain.process->start(ToolRun::program(QStringLiteral("lns")),
                             {QStringLiteral("reg"), QStringLiteral("set"), QStringLiteral("HKLM"),
                              QStringLiteral("Hammer\\P%1").arg(index), QStringLiteral("v%1").arg(chain.next),
                              QStringLiteral("value %1/%2").arg(index).arg(chain.next)});
        ++chain.next;
    };
    for (int i = 0; i < Chains; ++i) {
        Chain &chain = chains[size_t(i)];
        QObject::connect(chain.process.get(), &QProcess::finished, chain.process.get(),
                         [&chain, i, &startNext](int exitCode, QProcess::ExitStatus status) {
                             if (status != QProcess::NormalExit || exitCode != 0)
                                 ++chain.failures;
                             if (chain.next < WritesEach)
                                 startNext(chain, i);
                         });
        startNext(chain, i);
    }
    const QDeadlineTimer deadline(240000);
    const auto running = [&] {
        for (const Chain &chain : chains) {
            if (chain.next < WritesEach || chain.process->state() != QProcess::NotRunning)
                return true;
        }
        return false;
    };
    while (running() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(running()) << "the writers did not finish in time";

    RegistryStore store;
    for (int i = 0; i < Chains; ++i) {
        EXPECT_EQ(chains[size_t(i)].failures, 0);
        const QString key = QStringLiteral("Hammer\\P%1").arg(i);
        EXPECT_EQ(store.values(RegistryStore::LocalMachine, key).size(), WritesEach);
        for (int n = 0; n < WritesEach; ++n)
            EXPECT_EQ(store.stringValue(RegistryStore::LocalMachine, key, QStringLiteral("v%1").arg(n)),
                      QStringLiteral("value %1/%2").arg(i).arg(n));
    }
}

} // namespace
