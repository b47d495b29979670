// The channel against `lns sim serve` running in a process of its own: what a write ends with when
// datagrams are lost is what the device holds.
#include "LnsTestSite.h"

#include "platform/lns/database/NetworkDatabase.h"
#include "platform/lns/lonip/LonIpDirectory.h"
#include "tests/support/Loopback.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WaitFor.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace lns;

namespace {

class LonIpServingProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LonIpDirectory::Channel channel;
        channel.networkId = site.admin().networkId(QStringLiteral("Lab2"));
        channel.address = Loopback::host(network, 1).toString();
        channel.devicePrefix = Loopback::prefix(network);
        channel.budget = 1000;
        // One attempt per transaction, so each lost datagram decides one outcome; long enough that a
        // busy machine does not turn a late answer into a lost one (that outcome would be true as well).
        channel.timeoutMs = 300;
        channel.retries = 0;
        LonIpDirectory(site.admin().db()).setChannel(channel);
        hood7 = site.admin().findDevice(QStringLiteral("Lab2/Floor3/Hood7")).deviceId;
    }
    void TearDown() override
    {
        if (serving.state() != QProcess::NotRunning) {
            serving.kill();
            serving.waitForFinished(10000);
        }
    }

    // Hood7 served by `lns sim serve` with these options, ready once it printed where it answers.
    void serve(const QStringList &options)
    {
        serving.start(ToolRun::program(QStringLiteral("lns")),
                      QStringList{QStringLiteral("sim"), QStringLiteral("serve"),
                                  QStringLiteral("Lab2/Floor3/Hood7"), QStringLiteral("--seconds"),
                                  QStringLiteral("120")} +
                          options);
        ASSERT_TRUE(serving.waitForReadyRead(30000)) << serving.readAllStandardError().toStdString();
        serving.readAllStandardOutput();
    }
    // Stops the serving process; what its report says the device applied.
    int stopServing()
    {
        serving.terminate();
        if (!serving.waitForFinished(10000))
            return -1;
        const QString report = QString::fromUtf8(serving.readAllStandardOutput());
        const auto match = QRegularExpression(QStringLiteral("updates (\\d+)")).match(report);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }
    // The raw value the network database keeps for a data point of Hood7 (kind 0: input, 1: property).
    QByteArray stored(int kind, qint64 key)
    {
        auto row = site.admin().db().prepare(
            "SELECT raw FROM datapoint_values WHERE device_id = ? AND kind = ? AND key = ?");
        row.bind(hood7).bind(kind).bind(key);
        return row.next() ? row.blob(0) : QByteArray();
    }

    qint64 nvIndex(const QString &name)
    {
        auto row = site.admin().db().prepare("SELECT n.nv_index FROM template_nvs n JOIN devices d ON "
                                             "d.template_id = n.template_id WHERE d.id = ? AND n.name = ?");
        row.bind(hood7).bind(name);
        return row.next() ? row.integer(0) : -1;
    }

    quint32 network = Loopback::randomNetwork();
    LnsTestSite site;
    qint64 hood7 = 0;
    QProcess serving;
};

struct LossCase
{
    const char *direction; // the serving process's option
    bool property;         // UCPTsetVmax (a memory write), else nviSimultan_lev (an NV update)
};

} // namespace

TEST_F(LonIpServingProcessTest, AWriteWithLostDatagramsEndsInTheStateTheDeviceHolds)
{
    // Half the datagrams lost in one direction. Whatever is lost, a write that returns has been applied
    // by the device (acknowledged, or read back after its acknowledgement was lost) and the database
    // took it; 4242 says the device did not apply it and the database kept its value; 4243 says the
    // write and its read-back both went unanswered. The device's own count of applied writes holds
    // every one of these reports to the truth.
    const LossCase cases[] = {
        {"--loss-out", true}, {"--loss-out", false}, {"--loss-in", true}, {"--loss-in", false}};
    for (const LossCase &c : cases) {
        SCOPED_TRACE(std::string(c.direction) + (c.property ? " UCPTsetVmax" : " nviSimultan_lev"));
        serve({QLatin1String(c.direction), QStringLiteral("0.5")});
        if (HasFatalFailure())
            return;
        auto session = site.open();
        const auto interface = session.device(QStringLiteral("Hood7"))->Interface();
        const auto property = interface->ConfigProperties()->ItemByKey(0x1000001e);
        const auto variable = interface->NetworkVariables()->ItemByName(QStringLiteral("nviSimultan_lev"));
        const int kind = c.property ? 1 : 0;
        const qint64 key = c.property ? 0x1000001e : nvIndex(QStringLiteral("nviSimultan_lev"));

        const int writes = 24;
        int returned = 0, notApplied = 0, unknown = 0;
        for (int i = 0; i < writes; ++i) {
            const QByteArray before = stored(kind, key);
            const QString text = QString::number(c.property ? 300 + i : 40 + i);
            int number = 0;
            try {
                if (c.property)
                    property->setValue(text);
                else
                    variable->setValue(text);
            } catch (const LnsError &e) {
                number = e.number();
            }
            if (number == 0) {
                ++returned;
                EXPECT_NE(stored(kind, key), before) << "write " << i << " returned but was not kept";
            } else {
                ASSERT_TRUE(number == 4242 || number == 4243) << number;
                ++(number == 4242 ? notApplied : unknown);
                EXPECT_EQ(stored(kind, key), before) << "write " << i << " failed but was kept";
            }
        }
        const quint64 acknowledgementsLost = session.server->channelStatistics().lostAcknowledgements;
        session.server->Close();
        const int applied = stopServing();
        ASSERT_GE(applied, 0);
        EXPECT_GE(applied, returned);            // what returned was applied
        EXPECT_LE(applied, returned + unknown);  // what was applied returned, or is unknown
        EXPECT_LE(notApplied, writes - applied); // what was reported not applied was not
        if (QLatin1String(c.direction) == QLatin1String("--loss-out")) {
            EXPECT_GT(acknowledgementsLost, 0u); // lost acknowledgements were met, and read back
            EXPECT_EQ(applied, writes);          // every write reached the device
        } else {
            EXPECT_GT(notApplied, 0); // lost writes were met, and read back
        }
    }
}

TEST_F(LonIpServingProcessTest, TheCommandLineSaysWhatALostAcknowledgementLeft)
{
    const QStringList set = {QStringLiteral("db"), QStringLiteral("value"), QStringLiteral("set"),
                             QStringLiteral("Lab2/Floor3/Hood7"), QStringLiteral("UCPTsetVmax")};
    // Every answer lost: neither the write nor its read-back is answered.
    serve({QStringLiteral("--loss-out"), QStringLiteral("1")});
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray before = stored(1, 0x1000001e);
    const ToolRun unanswered = ToolRun::run(QStringLiteral("lns"), set + QStringList{QStringLiteral("333")});
    EXPECT_EQ(unanswered.exitCode, 1);
    EXPECT_TRUE(unanswered.errText().contains(QStringLiteral("4243")) &&
                unanswered.errText().contains(QStringLiteral("its value is unknown")))
        << unanswered.errText().toStdString();
    EXPECT_EQ(stored(1, 0x1000001e), before);
    EXPECT_EQ(stopServing(), 1); // the device did apply it

    // Half the answers lost: sooner or later only the acknowledgement is lost, and the command says so.
    serve({QStringLiteral("--loss-out"), QStringLiteral("0.5")});
    ASSERT_FALSE(HasFatalFailure());
    QString said;
    for (int i = 0; i < 60 && !said.contains(QStringLiteral("acknowledgement was lost")); ++i) {
        const ToolRun run = ToolRun::run(QStringLiteral("lns"), set + QStringList{QString::number(300 + i)});
        if (run.exitCode == 0)
            said = run.outText();
    }
    EXPECT_TRUE(said.contains(QStringLiteral("(applied; the acknowledgement was lost)")))
        << said.toStdString();
}

TEST_F(LonIpServingProcessTest, ToolsOfSeveralProcessesInQuickSuccessionAreAllApplied)
{
    // A device knows a tool only by its LonTalk address and takes a transaction number it saw last from
    // that address for a retry: acknowledged, not applied. Each of these processes writes one value, two
    // at the same time, then two one right after the other, and the device applies all four.
    serve({});
    ASSERT_FALSE(HasFatalFailure());
    const auto set = [](const QString &point, const QString &value) {
        return QStringList{QStringLiteral("db"),
                           QStringLiteral("value"),
                           QStringLiteral("set"),
                           QStringLiteral("Lab2/Floor3/Hood7"),
                           point,
                           value};
    };
    QProcess first, second;
    first.start(ToolRun::program(QStringLiteral("lns")),
                set(QStringLiteral("UCPTsetVmax"), QStringLiteral("310")));
    second.start(ToolRun::program(QStringLiteral("lns")),
                 set(QStringLiteral("nviSimultan_lev"), QStringLiteral("60")));
    for (QProcess *process : {&first, &second}) {
        ASSERT_TRUE(process->waitForFinished(30000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    for (const QString &value : {QStringLiteral("320"), QStringLiteral("330")}) {
        const ToolRun run = ToolRun::run(QStringLiteral("lns"), set(QStringLiteral("UCPTsetVmax"), value));
        EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
    }
    EXPECT_EQ(stopServing(), 4);
    // The nodes were given back with the numbers they used: no node is left held.
    auto held = site.admin().db().prepare("SELECT COUNT(*) FROM lonip_tool_nodes WHERE numbers IS NULL");
    ASSERT_TRUE(held.next());
    EXPECT_EQ(held.integer(0), 0);
}

TEST_F(LonIpServingProcessTest, SimShowStopsAskingADeviceThatLeftAReadUnanswered)
{
    // Nothing serves the channel: the first read waits out its attempt, the others are not sent.
    const ToolRun show = ToolRun::run(QStringLiteral("lns"), {QStringLiteral("sim"), QStringLiteral("show"),
                                                              QStringLiteral("Lab2/Floor3/Hood7")});
    EXPECT_EQ(show.exitCode, 0) << show.errText().toStdString();
    const QString text = show.outText();
    EXPECT_EQ(text.count(QStringLiteral("does not answer")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("(not read: the device did not answer)")), 15) << text.toStdString();
}
