// Devices over a LonTalk/IP channel: the demo site's network Lab2 on a channel at addresses of its own,
// its simulated hoods served in this process by the same code `lns sim serve` runs.
#include "LnsTestSite.h"

#include "platform/lns/database/NetworkDatabase.h"
#include "platform/lns/lonip/LonIpDirectory.h"
#include "platform/lns/lonip/LonIpMonitor.h"
#include "platform/lns/lonip/LonIpServer.h"
#include "platform/lns/simulation/ControllerModel.h"
#include "platform/lontalk/CnipPacket.h"
#include "platform/lontalk/LonIpChannel.h"
#include "platform/lontalk/ManagementMessage.h"
#include "platform/lontalk/NvMessage.h"
#include "tests/support/Loopback.h"
#include "tests/support/ToolRun.h"
#include "tests/support/Tshark.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <functional>
#include <gtest/gtest.h>

using namespace lns;

namespace {

const QString openMode = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0");

// Runs the action and gives back the number of the LnsError it throws, or 0 if it returns
// normally; any other exception passes through. This lets a test compare an error code (4241,
// 4243) with EXPECT_EQ instead of writing its own try block.
int errorNumber(const std::function<void()> &action)
{
    try {
        action();
    } catch (const LnsError &e) {
        return e.number();
    }
    return 0;
}

// Members are built in declaration order, so `network` exists before `site`, and `putOnChannel`
// can use it. They are destroyed in reverse order, so `session` and `tool` go before `server`.
class LonIpTest : public ::testing::Test
{
protected:
    // Puts Lab2 on a LonTalk/IP channel whose own address is host 1 of the random network and
    // whose devices sit under its prefix. An 80 ms timeout with 2 retries gives three attempts per
    // transaction, which is what the 2000 ms bound in ASilentDeviceIsReportedAsAnOfflineOne allows
    // for. The budget tests pass 20 in place of the default 1000.
    void putOnChannel(double budget = 1000)
    {
        LonIpDirectory::Channel channel;
        channel.networkId = site.admin().networkId(QStringLiteral("Lab2"));
        channel.address = Loopback::host(network, 1).toString();
        channel.devicePrefix = Loopback::prefix(network);
        channel.budget = budget;
        channel.timeoutMs = 80;
        channel.retries = 2;
        LonIpDirectory(site.admin().db()).setChannel(channel);
    }
    void serve(LonIpDevice::Options device = {})
    {
        // The caller's time scale and noise are overwritten here; other options, such as `loss`,
        // are kept as given.
        device.timeScale = 10;
        device.noise = false;
        LonIpServer::Options options;
        options.device = device;
        options.pollMs = 20;
        // Assigning a new server destroys any previous one, so the old simulated hoods stop
        // answering at their addresses.
        server = std::make_unique<LonIpServer>(site.admin(), options);
        server->start(QStringLiteral("Lab2"));
    }
    void openSession()
    {
        // Replaces the current session; the monitoring interval is set on each new one, because it
        // belongs to that session's server.
        session = site.open();
        session.server->channelMonitoring().setInterval(10);
    }
    void SetUp() override
    {
        // The channel is written to the database first, then the hoods are served, then a session
        // is opened to talk to them. The budget tests clear the session, call putOnChannel again
        // and reopen, so a new session uses the new budget.
        putOnChannel();
        serve();
        openSession();
    }
    // Matches on a trailing "/name", so "Hood7" finds "Lab2/Floor3/Hood7". A hood that is not
    // served, such as Hood9, throws instead of returning a reference to nothing.
    LonIpDevice &device(const QString &name)
    {
        for (const auto &d : server->devices()) {
            if (d->spec().name.endsWith(QLatin1Char('/') + name))
                return *d;
        }
        throw std::runtime_error("no such device");
    }
    void silence(const QString &name)
    {
        // A second NetworkAdmin on the same LonWorks folder makes the change as another process
        // would. The reload then makes the running server pick it up, after which the hood stops
        // answering.
        NetworkAdmin other(site.lonWorks());
        other.setTestAnswers(other.findDevice(QStringLiteral("Lab2/Floor3/") + name), false);
        server->reload();
    }

    // One transaction with a device, from a tool of its own on the channel (as any host may send).
    lontalk::LonIpChannel::Result ask(const LonIpDevice::Spec &spec, lontalk::LonIpChannel::Service service,
                                      const QByteArray &apdu)
    {
        // The tool channel is made once, on the first call, at host 2 of the network and in that
        // first spec's domain; later calls reuse it whatever spec they pass. Its 200 ms attempt
        // timeout is separate from the session channel's 80 ms.
        if (!tool) {
            lontalk::LonIpChannel::Settings settings;
            settings.address = Loopback::host(network, 2);
            settings.domain = spec.domain;
            settings.budget = 1000;
            settings.attemptTimeoutMs = 200;
            tool = std::make_unique<lontalk::LonIpChannel>(settings);
            // A failed open is recorded as a test failure, but the transaction is still tried and
            // its outcome shows the failure.
            EXPECT_TRUE(tool->open());
        }
        return tool->transact({spec.address, spec.port, spec.subnet, spec.node}, service, apdu);
    }

    quint32 network = Loopback::randomNetwork();
    LnsTestSite site;
    std::unique_ptr<LonIpServer> server;
    LnsTestSite::Session session;
    std::unique_ptr<lontalk::LonIpChannel> tool;
};

// A device at a hood's address whose answers are the right ones changed as the test says.
class DamagingDevice
{
public:
    using Damage = std::function<QByteArray(const lontalk::LonFrame &request)>;

    // Binds the hood's own address and port, so the served hood must be gone first; the
    // damaged-answers test resets `server` before making one. Each request gets exactly one
    // response, carrying its transaction number and whatever `answer` returns, never an
    // acknowledgement.
    explicit DamagingDevice(const LonIpDevice::Spec &spec)
    {
        EXPECT_TRUE(m_socket.bind(spec.address, spec.port)) << m_socket.errorString().toStdString();
        QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = m_socket.receiveDatagram();
                const auto packets = lontalk::CnipPacket::parseDatagram(datagram.data());
                if (!packets)
                    continue;
                for (const lontalk::CnipPacket &packet : *packets) {
                    lontalk::CnipPacket reply;
                    reply.frame = packet.frame.answer(
                        lontalk::LonFrame::response(packet.frame.transaction, answer(packet.frame)));
                    m_socket.writeDatagram(reply.encode(), datagram.senderAddress(),
                                           quint16(datagram.senderPort()));
                }
            }
        });
    }
    // Called for every request frame, so it must be set before the session reads; a test can swap
    // it between reads. An empty result is still sent, as a response with no application data.
    Damage answer;

private:
    QUdpSocket m_socket;
};

} // namespace

TEST_F(LonIpTest, DamagedAnswersAreNeverTakenAsValues)
{
    // The right values, as the simulated hood answers them; then a device at its address that answers
    // each read with one thing wrong.
    using lontalk::ManagementMessage;
    using lontalk::NvMessage;
    // 15 is nvoV_set's key and is read by a poll; 3 is nviMode's key and is read by a fetch, so
    // both kinds of read are damaged.
    const int setpoint = 15; // nvoV_set, polled
    const int mode = 3;      // nviMode, fetched
    const auto nvs = session.device(QStringLiteral("Hood7"))->Interface()->NetworkVariables();
    const auto setpointNv = nvs->ItemByKey(setpoint);
    const auto modeNv = nvs->ItemByKey(mode);
    const QString setpointText = setpointNv->Value();
    const QString modeText = modeNv->Value();
    const LonIpDevice::Spec spec = device(QStringLiteral("Hood7")).spec();
    // The raw bytes come from the simulated hood before it is replaced. The two-byte checks make
    // sure that "one byte short" and "one byte long" really differ from the right size.
    const QByteArray setpointRaw = *device(QStringLiteral("Hood7")).value(setpoint);
    const QByteArray modeRaw = *device(QStringLiteral("Hood7")).value(mode);
    ASSERT_EQ(setpointRaw.size(), 2);
    ASSERT_EQ(modeRaw.size(), 2);
    // Frees the hood's address for the damaging device; the session keeps its channel.
    server.reset();
    DamagingDevice hood7(spec);

    const auto poll = [](const lontalk::LonFrame &request) { return NvMessage::parse(request.apdu); };
    // The selector of the right poll response is lowered by the shift, so a shift of 1 answers for
    // the neighbouring variable. A request that is not an NV message gets an empty answer.
    const auto pollAnswer = [poll](int selectorShift, const QByteArray &value) {
        return [poll, selectorShift, value](const lontalk::LonFrame &request) {
            const auto asked = poll(request);
            if (!asked)
                return QByteArray();
            NvMessage answer = asked->pollResponse(value);
            answer.selector -= selectorShift;
            return answer.encode();
        };
    };
    // The shift is added to the fetched index, so 1 answers for the next index. With `failure`
    // set, the device sends the failure code of the very command it was asked instead of any
    // value.
    const auto fetchAnswer = [](int indexShift, const QByteArray &value, bool failure = false) {
        return [indexShift, value, failure](const lontalk::LonFrame &request) {
            const auto asked = ManagementMessage::parse(request.apdu);
            if (!asked || !asked->fetchIndex())
                return QByteArray();
            if (failure)
                return ManagementMessage::failure(asked->code).encode();
            return ManagementMessage::nvFetchResponse(*asked->fetchIndex() + indexShift, value).encode();
        };
    };
    const struct
    {
        const char *what;
        lns::NetworkVariablePtr nv;
        DamagingDevice::Damage answer;
        QString value; // empty: refused as unreadable (4241)
    } rows[] = {
        {"poll answered right", setpointNv, pollAnswer(0, setpointRaw), setpointText},
        {"poll answered for another variable", setpointNv, pollAnswer(1, setpointRaw), QString()},
        {"poll answered one byte short", setpointNv, pollAnswer(0, setpointRaw.left(1)), QString()},
        {"poll answered one byte long", setpointNv, pollAnswer(0, setpointRaw + '\x01'), QString()},
        {"poll answered without a value", setpointNv, pollAnswer(0, QByteArray()), QString()},
        {"fetch answered right", modeNv, fetchAnswer(0, modeRaw), modeText},
        {"fetch answered for another index", modeNv, fetchAnswer(1, modeRaw), QString()},
        {"fetch answered one byte short", modeNv, fetchAnswer(0, modeRaw.left(1)), QString()},
        {"fetch answered one byte long", modeNv, fetchAnswer(0, modeRaw + '\x01'), QString()},
        {"fetch refused", modeNv, fetchAnswer(0, modeRaw, true), QString()},
    };
    for (const auto &row : rows) {
        hood7.answer = row.answer;
        // Every damaged row must end in 4241 rather than a value; only the two right rows give
        // back the text read before the swap.
        if (row.value.isEmpty()) {
            EXPECT_EQ(errorNumber([&] { row.nv->Value(); }), 4241) << row.what;
        } else {
            EXPECT_EQ(row.nv->Value(), row.value) << row.what;
        }
    }
}

TEST_F(LonIpTest, AnotherUsersChangeOfADeviceReachesAnOpenSession)
{
    // Moved to an address where nothing answers, then back, then taken offline: the open session follows
    // each change that another process commits.
    const auto hood7 = session.device(QStringLiteral("Hood7"));
    const auto vmax = hood7->Interface()->ConfigProperties()->ItemByKey(0x1000001e);
    // Test() returns 0 while the hood answers and 1 when it does not, as the steps below show.
    EXPECT_EQ(hood7->Test(), 0);
    NetworkAdmin other(site.lonWorks());
    const qint64 hood7Id = other.findDevice(QStringLiteral("Lab2/Floor3/Hood7")).deviceId;
    // Another process gives Hood7 its own address, host 200, where nothing listens; the open
    // session must read this at its next transaction.
    LonIpDirectory(other.db()).setDeviceAddress(hood7Id, Loopback::host(network, 200).toString(), 1628);
    EXPECT_EQ(hood7->Test(), 1) << "asked at the new address";
    // An empty address with port 0 removes the device's own address, so the channel's prefix rule
    // applies again.
    LonIpDirectory(other.db()).setDeviceAddress(hood7Id, QString(), 0);
    EXPECT_EQ(hood7->Test(), 0) << "back at the channel's rule";
    vmax->setValue(QStringLiteral("320"));
    EXPECT_EQ(device(QStringLiteral("Hood7")).statistics().updates, 1u);
    // After another process sets the device offline, the next write changes only the database: the
    // value reads back as 330 while the hood's update count stays at 1.
    other.setDeviceState(other.findDevice(QStringLiteral("Lab2/Floor3/Hood7")), StateConfiguredOffline);
    vmax->setValue(QStringLiteral("330"));
    EXPECT_EQ(vmax->Value(), QStringLiteral("330"));
    EXPECT_EQ(device(QStringLiteral("Hood7")).statistics().updates, 1u) << "an offline device is not written";
}

TEST_F(LonIpTest, TheDeviceTakesOnlyWhatFitsItsValues)
{
    // Updates of an input take its size exactly; memory writes stay inside the value file, up to and
    // including its last byte, so the property of the highest key can be written too.
    using lontalk::LonIpChannel;
    using lontalk::ManagementMessage;
    using lontalk::NvMessage;
    // These requests go straight from the fixture's tool, not the object server, so the hood
    // itself has to refuse bad sizes.
    LonIpDevice &hood7 = device(QStringLiteral("Hood7"));
    const int mode = 3; // nviMode, two bytes
    const QByteArray modeBefore = *hood7.value(mode);
    const struct
    {
        const char *what;
        QByteArray value;
        bool taken;
    } updates[] = {
        {"one byte short", QByteArray("\x01", 1), false},
        {"one byte long", QByteArray("\x00\x10\x00", 3), false},
        {"its size", QByteArray("\x00\x10", 2), true},
    };
    for (const auto &c : updates) {
        const quint64 before = hood7.statistics().updates;
        const LonIpChannel::Result result =
            ask(hood7.spec(), LonIpChannel::Service::Acknowledged,
                NvMessage::update(NvMessage::unboundSelector(mode), c.value).encode());
        // Every update is acknowledged, even one the hood does not apply; only its update count
        // and stored value show which were taken.
        EXPECT_EQ(result.outcome, LonIpChannel::Outcome::Answered) << c.what << ": acknowledged all the same";
        EXPECT_EQ(hood7.statistics().updates - before, c.taken ? 1u : 0u) << c.what;
        EXPECT_EQ(*hood7.value(mode), c.taken ? c.value : modeBefore) << c.what;
    }

    // The offsets are relative to the value file's start. For example, with size 40, offset 38
    // count 2 ends at byte 39 and is taken, while offset 39 count 2 would touch byte 40 and is
    // refused.
    const int size = int(hood7.valueFile().size());
    ASSERT_GT(size, 2);
    const struct
    {
        const char *what;
        int offset;
        int count;
        bool taken;
    } writes[] = {
        {"the first byte", 0, 1, true},         {"the last two bytes", size - 2, 2, true},
        {"the last byte", size - 1, 1, true},   {"one byte across the end", size - 1, 2, false},
        {"just after the end", size, 1, false},
    };
    for (const auto &c : writes) {
        // Filler bytes of 0x2A; only whether the write is taken is checked, not the content.
        const QByteArray bytes(c.count, '\x2A');
        const LonIpChannel::Result result =
            ask(hood7.spec(), LonIpChannel::Service::Request,
                ManagementMessage::writeMemory(ManagementMessage::Absolute,
                                               LonIpDevice::valueFileAddress + c.offset, bytes,
                                               ManagementMessage::ConfigChecksum)
                    .encode());
        ASSERT_EQ(result.outcome, LonIpChannel::Outcome::Answered) << c.what;
        const auto answer = ManagementMessage::parse(result.reply.apdu);
        ASSERT_TRUE(answer) << c.what;
        EXPECT_EQ(answer->code == ManagementMessage::successCode(ManagementMessage::WriteMemory), c.taken)
            << c.what;
        // A refused write past the end must not grow the file, and a taken one must not change its
        // size.
        EXPECT_EQ(hood7.valueFile().size(), size) << c.what;
    }

    // The property of the highest key ends the value file: written through the object server.
    const auto cps = session.device(QStringLiteral("Hood7"))->Interface()->ConfigProperties();
    // UCPTversion has the highest key, so its bytes are the last in the value file; writing it
    // checks that a write ending on the last byte is allowed.
    const auto version = cps->ItemByKey(0x10000024); // UCPTversion
    const quint64 before = hood7.statistics().updates;
    version->setValue(QStringLiteral("1.09"));
    EXPECT_EQ(version->Value(), QStringLiteral("1.09"));
    EXPECT_EQ(hood7.statistics().updates, before + 1);
    auto stored =
        site.admin().db().prepare("SELECT raw FROM datapoint_values WHERE device_id = ? AND key = ?");
    stored.bind(hood7.spec().deviceId).bind(qint64(0x10000024));
    ASSERT_TRUE(stored.next());
    const QByteArray raw = stored.blob(0);
    stored.exec();
    EXPECT_FALSE(raw.isEmpty());
    // The stored raw value of the highest-key property must be the tail of the hood's value file.
    EXPECT_TRUE(hood7.valueFile().endsWith(raw)) << hood7.valueFile().toHex().constData();
}

TEST_F(LonIpTest, EveryHoodAnswersAtItsOwnAddress)
{
    // Only hoods with a LonTalk address are served. Hood7 is node 12 under the prefix, and Hood8
    // falls back to node 13 once its own address is removed.
    ASSERT_EQ(server->devices().size(), 2u); // Hood7, Hood8; Hood9 has no LonTalk address yet
    EXPECT_EQ(device(QStringLiteral("Hood7")).spec().address, Loopback::host(network, 12));
    EXPECT_EQ(device(QStringLiteral("Hood7")).spec().port, 1628);
    // A device's own address replaces the rule.
    LonIpDirectory directory(site.admin().db());
    const qint64 hood8 = site.admin().findDevice(QStringLiteral("Lab2/Floor3/Hood8")).deviceId;
    directory.setDeviceAddress(hood8, Loopback::host(network, 200).toString(), 1628);
    EXPECT_EQ(directory.endpoint(hood8)->address, Loopback::host(network, 200));
    directory.setDeviceAddress(hood8, QString(), 0);
    EXPECT_EQ(directory.endpoint(hood8)->address, Loopback::host(network, 13));
}

TEST_F(LonIpTest, ReadsArePollsAndFetchesAnsweredByTheDevice)
{
    const auto nvs = session.device(QStringLiteral("Hood7"))->Interface()->NetworkVariables();
    EXPECT_EQ(nvs->ItemByName(QStringLiteral("nvoV_set"))->Value(), QStringLiteral("188"));
    EXPECT_EQ(nvs->ItemByName(QStringLiteral("nvoVeloc_set"))->Value(), QStringLiteral("0.500"));
    // nviSimultan_lev's value is not fixed here, so it is checked against the same read from a
    // second, fresh session.
    EXPECT_EQ(nvs->ItemByName(QStringLiteral("nviSimultan_lev"))->Value(),
              site.open()
                  .device(QStringLiteral("Hood7"))
                  ->Interface()
                  ->NetworkVariables()
                  ->ItemByName(QStringLiteral("nviSimultan_lev"))
                  ->Value());
    EXPECT_EQ(session.device(QStringLiteral("Hood7"))->Test(), 0);
    const auto stats = session.server->channelStatistics();
    // At least the three reads plus the Test() status query were answered, with no transaction
    // left unanswered.
    EXPECT_GE(stats.answered, 4u);
    EXPECT_EQ(stats.unanswered, 0u);
    EXPECT_GE(device(QStringLiteral("Hood7")).statistics().answered, 4u);
}

TEST_F(LonIpTest, WritesReachTheModelOfTheDevice)
{
    const auto interface = session.device(QStringLiteral("Hood7"))->Interface();
    interface->ConfigProperties()->ItemByKey(0x1000001e)->setValue(QStringLiteral("320")); // UCPTsetVmax
    // Together with UCPTsetVmax at 320, this mode makes the hood give 320 as nvoV_set, read just
    // below.
    interface->NetworkVariables()->ItemByName(QStringLiteral("nviMode"))->setValue(openMode);
    EXPECT_EQ(interface->NetworkVariables()->ItemByName(QStringLiteral("nvoV_set"))->Value(),
              QStringLiteral("320"));
    EXPECT_EQ(device(QStringLiteral("Hood7")).controller().model().config().vMax, 320);
    // Two updates: the property write and the nviMode write; the reads do not count.
    EXPECT_EQ(device(QStringLiteral("Hood7")).statistics().updates, 2u);
    // The database keeps what the device accepted.
    EXPECT_EQ(interface->ConfigProperties()->ItemByKey(0x1000001e)->Value(), QStringLiteral("320"));
    // Writes to a device that is not online only change the database, as without a channel.
    const auto hood8 = session.device(QStringLiteral("Hood8"))->Interface();
    // Hood8 is served but not online in the database, so it receives nothing while the database
    // still keeps the new value.
    hood8->ConfigProperties()->ItemByKey(0x1000001e)->setValue(QStringLiteral("310"));
    EXPECT_EQ(hood8->ConfigProperties()->ItemByKey(0x1000001e)->Value(), QStringLiteral("310"));
    EXPECT_EQ(device(QStringLiteral("Hood8")).statistics().updates, 0u);
}

TEST_F(LonIpTest, ASilentDeviceIsReportedAsAnOfflineOne)
{
    silence(QStringLiteral("Hood7"));
    const auto hood7 = session.device(QStringLiteral("Hood7"));
    const auto nvs = hood7->Interface()->NetworkVariables();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(hood7->Test(), 1);
    // Three attempts of 80 ms each; the 2000 ms bound leaves room for a slow machine but catches a
    // hang.
    EXPECT_LT(clock.elapsed(), 2000); // three attempts of 80 ms, never a hang
    EXPECT_EQ(errorNumber([&] { nvs->ItemByName(QStringLiteral("nvoV_set"))->Value(); }), 4241);
    const auto vmax = hood7->Interface()->ConfigProperties()->ItemByKey(0x1000001e);
    const QString stored = vmax->Value();
    // Neither the write nor its read-back is answered: what the device holds is unknown.
    EXPECT_EQ(errorNumber([&] { vmax->setValue(QStringLiteral("333")); }), 4243);
    EXPECT_EQ(vmax->Value(), stored);
    EXPECT_EQ(errorNumber([&] { nvs->ItemByName(QStringLiteral("nviMode"))->setValue(openMode); }), 4243);

    QSignalSpy errors(session.server.get(), &ObjectServer::OnNvUpdateError);
    QSignalSpy updates(session.server.get(), &ObjectServer::OnNvUpdate);
    // With refresh ticks at 0, a poll that keeps failing reports its error once per variable and
    // then stays quiet, which is what the 300 ms wait below checks.
    session.server->channelMonitoring().setRefreshTicks(0);
    LnsTestSite::monitorAll(hood7);
    // One OnNvUpdateError per monitored variable, sixteen in all, each carrying 4241 as its second
    // argument.
    ZX_TRY_COMPARE(errors.size(), 16, 10000);
    for (const auto &event : std::as_const(errors)) {
        ASSERT_EQ(event.size(), 2);
        EXPECT_EQ(event.at(1).toInt(), 4241);
    }
    QTest::qWait(300); // further failed polls raise nothing more until a refresh
    EXPECT_EQ(errors.size(), 16);
    EXPECT_TRUE(updates.isEmpty());
}

TEST_F(LonIpTest, MonitoringFollowsTheInputsOfTheServingProcess)
{
    QSignalSpy spy(session.server.get(), &ObjectServer::OnNvUpdate);
    LnsTestSite::monitorAll(session.device(QStringLiteral("Hood7")));
    // Tag 13 is table index 12, nvoV_set; tag 6 is table index 5, and `itemSet` is asked about
    // item 1 of its text.
    ZX_TRY_COMPARE(LnsTestSite::latest(spy, 13), QStringLiteral("188"), 5000); // nvoV_set
    EXPECT_FALSE(ControllerModel::itemSet(LnsTestSite::latest(spy, 6), 1));
    // Another process, as `lns sim set Lab2/Floor3/Hood7 sash 1` does.
    NetworkAdmin other(site.lonWorks());
    // Another NetworkAdmin sets the sash input, as another process would; the served hood follows
    // it, and nvoV_set moves from 188 to 300.
    other.setInput(other.findDevice(QStringLiteral("Lab2/Floor3/Hood7")), QStringLiteral("sash"), true);
    ZX_TRY_VERIFY(ControllerModel::itemSet(LnsTestSite::latest(spy, 6), 1), 5000);
    ZX_TRY_COMPARE(LnsTestSite::latest(spy, 13), QStringLiteral("300"), 5000);
    // Only online devices are polled.
    EXPECT_EQ(device(QStringLiteral("Hood8")).statistics().received, 0u);
}

TEST_F(LonIpTest, ARetryIsAnsweredAgainAndAppliedOnce)
{
    LonIpDevice &hood7 = device(QStringLiteral("Hood7"));
    QUdpSocket tool;
    ASSERT_TRUE(tool.bind(Loopback::host(network, 2), 0));
    lontalk::CnipPacket packet;
    // Transaction 7, a two-byte update of nviMode (index 3) through an unbound selector. It goes
    // from node 126 to Hood7 at subnet 1 node 12, in Hood7's domain.
    packet.frame = lontalk::LonFrame::acknowledged(
        7, lontalk::NvMessage::update(lontalk::NvMessage::unboundSelector(3), QByteArray("\x00\x10", 2))
               .encode());
    packet.frame.sourceSubnet = 1;
    packet.frame.sourceNode = 126;
    packet.frame.destinationSubnet = 1;
    packet.frame.destinationNode = 12;
    packet.frame.domain = hood7.spec().domain;
    // The same datagram sent twice looks like a retry: the hood counts one duplicate but applies
    // the update only once.
    for (int i = 0; i < 2; ++i)
        tool.writeDatagram(packet.encode(), hood7.spec().address, 1628);
    ZX_TRY_COMPARE(hood7.statistics().duplicates, 1u, 5000);
    EXPECT_EQ(hood7.statistics().updates, 1u);
    // Both copies are acknowledged.
    int acks = 0;
    // `acks` lives outside the lambda, so each call by ZX_TRY_VERIFY adds the datagrams that have
    // arrived since the last call, until both acknowledgements are counted.
    const auto readAcks = [&] {
        while (tool.hasPendingDatagrams()) {
            tool.receiveDatagram();
            ++acks;
        }
        return acks;
    };
    ZX_TRY_VERIFY(readAcks() >= 2, 5000);
}

TEST_F(LonIpTest, MonitoringStaysWithinTheBudget)
{
    // The old session is cleared before the channel gets the budget of 20, so the reopened session
    // runs under the new budget.
    session = {};
    putOnChannel(20);
    openSession();
    LnsTestSite::monitorAll(session.device(QStringLiteral("Hood7")));
    // The first 200 ms are left out so that the start of monitoring does not count. Over 1.5 s,
    // the bounds allow at most 20 × 1.5 + 3 = 33 sends and at least 20 × 1.5 × 0.7 = 21.
    QTest::qWait(200);
    const quint64 sentBefore = session.server->channelStatistics().sent;
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(1500);
    const double seconds = clock.elapsed() / 1000.0;
    const quint64 sent = session.server->channelStatistics().sent - sentBefore;
    EXPECT_LE(sent, quint64(20 * seconds + 3));   // the budget may hold up to three in hand
    EXPECT_GE(sent, quint64(20 * seconds * 0.7)); // and uses it
}

TEST_F(LonIpTest, MonitoringAfterAnIdleSpellStaysWithinTheBudget)
{
    // The channel opened, then a long spell without work: what the budget saved is a few transactions,
    // not the whole spell's, when monitoring starts.
    session = {};
    putOnChannel(20);
    openSession();
    const auto hood7 = session.device(QStringLiteral("Hood7"));
    EXPECT_EQ(hood7->Test(), 0);
    // An idle spell of 1.5 s; then, over the 400 ms of monitoring, at most 20 × 0.4 + 3 = 11 sends
    // are allowed, not the 30 or so that the whole spell's budget would come to.
    QTest::qWait(1500);
    const quint64 sentBefore = session.server->channelStatistics().sent;
    QElapsedTimer clock;
    clock.start();
    LnsTestSite::monitorAll(hood7);
    QTest::qWait(400);
    const quint64 sent = session.server->channelStatistics().sent - sentBefore;
    EXPECT_LE(sent, quint64(20 * clock.elapsed() / 1000.0 + 3)) << sent << " in " << clock.elapsed() << " ms";
    EXPECT_GE(sent, 3u);
}

TEST_F(LonIpTest, WithLostDatagramsValuesStayTrue)
{
    session = {};
    server.reset();
    LonIpDevice::Options lossy;
    // The served hood drops 30% of datagrams, so the session must retry and must never report a
    // wrong value.
    lossy.loss = 0.3;
    serve(lossy);
    openSession();
    QSignalSpy spy(session.server.get(), &ObjectServer::OnNvUpdate);
    LnsTestSite::monitorAll(session.device(QStringLiteral("Hood7")));
    QTest::qWait(1500);
    ZX_TRY_VERIFY(!LnsTestSite::latest(spy, 13).isEmpty(), 5000);
    for (const auto &event : std::as_const(spy)) {
        // Each OnNvUpdate carries three arguments: the tag first and the value text second. Every
        // update for tag 13 must be 188, even with lost datagrams.
        ASSERT_EQ(event.size(), 3);
        if (event.at(0).toInt() == 13) {
            EXPECT_EQ(event.at(1).toString(), QStringLiteral("188"));
        }
    }
    EXPECT_GT(session.server->channelStatistics().retries, 0u);
    EXPECT_GT(device(QStringLiteral("Hood7")).statistics().lost, 0u);
}

TEST_F(LonIpTest, ASessionsTrafficDecodesWithTshark)
{
    session = {};
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("session.pcap"));
    // The channel opens at the first transaction and takes the capture file from its process then.
    qputenv("LNS_LONIP_CAPTURE", capture.toLocal8Bit());
    openSession();
    const auto hood7 = session.device(QStringLiteral("Hood7"));
    EXPECT_EQ(hood7->Test(), 0);
    const auto interface = hood7->Interface();
    interface->ConfigProperties()->ItemByKey(0x1000001e)->setValue(QStringLiteral("320"));
    interface->NetworkVariables()->ItemByName(QStringLiteral("nviMode"))->setValue(openMode);
    EXPECT_EQ(interface->NetworkVariables()->ItemByName(QStringLiteral("nvoV_set"))->Value(),
              QStringLiteral("320"));
    EXPECT_FALSE(interface->NetworkVariables()->ItemByName(QStringLiteral("nviMode"))->Value().isEmpty());
    session.server->Close();
    qunsetenv("LNS_LONIP_CAPTURE");

    QString error;
    // One line per captured packet, with fields joined by '|'. Empty fields are ones that do not
    // apply to that packet.
    const QStringList lines = Tshark::fields(
        capture,
        {QStringLiteral("udp.dstport"), QStringLiteral("lon.pdufmt"), QStringLiteral("lon.tpdu_type"),
         QStringLiteral("lon.spdu_type"), QStringLiteral("lon.nv.selector"), QStringLiteral("lon.code")},
        &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Status query, memory write, NV update (ACK), NV poll, NV fetch: each request and its answer.
    const QStringList expected = {
        "1628|0x01||0x00||0x51",   "|0x01||0x02||0x31", "1628|0x01||0x00||0x6e",   "|0x01||0x02||0x2e",
        "1628|0x00|0x00||0x3ffc|", "|0x00|0x02|||",     "1628|0x01||0x00|0x3ff0|", "|0x01||0x02|0x3ff0|",
        "1628|0x01||0x00||0x73",   "|0x01||0x02||0x33",
    };
    ASSERT_EQ(lines.size(), expected.size()) << lines.join(QLatin1Char('\n')).toStdString();
    // Only the text from the first '|' on is compared, so the udp.dstport column, the requests'
    // 1628 included, is dropped from every line.
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith(expected[i].mid(expected[i].indexOf(QLatin1Char('|')))))
            << i << ": " << lines[i].toStdString();
    // Tshark must also find no malformed or otherwise flagged packets in the capture.
    EXPECT_TRUE(Tshark::problems(capture, &error).isEmpty());
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

TEST(LonIpCliTest, ServingProcessAnswersAndFollowsSimSet)
{
    // The tools as a user runs them: a network put on the channel by `lns db channel`, its hoods served
    // by `lns sim serve` in a process of its own, an input changed by `lns sim set`.
    LnsTestSite site;
    const quint32 network = Loopback::randomNetwork();
    const auto lns = [](const QStringList &args) { return ToolRun::run(QStringLiteral("lns"), args); };
    // `lns db channel` stores the same kind of channel that the fixture tests write directly, here
    // with a 100 ms timeout.
    const ToolRun put =
        lns({QStringLiteral("db"), QStringLiteral("channel"), QStringLiteral("Lab2"), QStringLiteral("lonip"),
             QStringLiteral("--address"), Loopback::host(network, 1).toString(), QStringLiteral("--devices"),
             Loopback::prefix(network), QStringLiteral("--timeout"), QStringLiteral("100")});
    ASSERT_EQ(put.exitCode, 0) << put.errText().toStdString();
    const ToolRun list = lns({QStringLiteral("db"), QStringLiteral("channel"), QStringLiteral("list")});
    EXPECT_TRUE(list.outText().contains(Loopback::prefix(network) + QStringLiteral(".<node>:1628")))
        << list.outText().toStdString();
    // Settings that cannot work are refused.
    for (const QStringList &bad : {QStringList{QStringLiteral("--address"), QStringLiteral("localhost")},
                                   QStringList{QStringLiteral("--devices"), QStringLiteral("127.0")},
                                   QStringList{QStringLiteral("--budget"), QStringLiteral("0")}}) {
        const ToolRun refused = lns(QStringList{QStringLiteral("db"), QStringLiteral("channel"),
                                                QStringLiteral("Lab2"), QStringLiteral("lonip")} +
                                    bad);
        EXPECT_NE(refused.exitCode, 0) << bad.join(QLatin1Char(' ')).toStdString();
    }

    QProcess serving;
    // Serves the whole network for at most 60 seconds. The first output is the list of where each
    // hood answers, so waiting for it waits until the hoods are ready.
    serving.start(ToolRun::program(QStringLiteral("lns")),
                  {QStringLiteral("sim"), QStringLiteral("serve"), QStringLiteral("Lab2"),
                   QStringLiteral("--seconds"), QStringLiteral("60")});
    ASSERT_TRUE(serving.waitForReadyRead(30000)) << serving.readAllStandardError().toStdString();
    const QString started = QString::fromUtf8(serving.readAllStandardOutput());
    EXPECT_TRUE(started.contains(
        QStringLiteral("Lab2/Floor3/Hood7 at %1:1628").arg(Loopback::host(network, 12).toString())))
        << started.toStdString();

    auto session = site.open();
    const auto hood7 = session.device(QStringLiteral("Hood7"));
    EXPECT_EQ(hood7->Test(), 0);
    const auto setpoint = hood7->Interface()->NetworkVariables()->ItemByName(QStringLiteral("nvoV_set"));
    EXPECT_EQ(setpoint->Value(), QStringLiteral("188"));
    ASSERT_EQ(lns({QStringLiteral("sim"), QStringLiteral("set"), QStringLiteral("Lab2/Floor3/Hood7"),
                   QStringLiteral("sash"), QStringLiteral("1")})
                  .exitCode,
              0);
    // The sash change is made by a separate process, so the setpoint is polled until it turns 300
    // or 10 s pass.
    ZX_TRY_COMPARE(setpoint->Value(), QStringLiteral("300"), 10000);
    session.server->Close();

    // terminate rather than kill, so that the process exits with 0 and prints its report.
    serving.terminate(); // ends orderly and reports what each device did
    ASSERT_TRUE(serving.waitForFinished(10000));
    EXPECT_EQ(serving.exitCode(), 0);
    const QString report = QString::fromUtf8(serving.readAllStandardOutput());
    EXPECT_TRUE(report.contains(QStringLiteral("Lab2/Floor3/Hood7 at"))) << report.toStdString();

    // Back on the embedded simulation, the same read answers without any device.
    ASSERT_EQ(lns({QStringLiteral("db"), QStringLiteral("channel"), QStringLiteral("Lab2"),
                   QStringLiteral("embedded")})
                  .exitCode,
              0);
    auto embedded = site.open();
    EXPECT_EQ(embedded.device(QStringLiteral("Hood7"))->Test(), 0);
}
