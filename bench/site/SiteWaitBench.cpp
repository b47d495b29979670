// How long the window's thread goes without running its events while the site server is gone, beside a
// display frame (16.7 ms). A timer on the thread ticks every 5 ms; the longest gap between two ticks is
// measured while
//  - the loop idles (what this machine gives anyway),
//  - a statement waits for a server that went silent in the middle of a session, until its bound runs out
//    (the session's statement_timeout is 1 s, so the bound is 6 s),
//  - the connection is made again in the background into a server that does not answer (each attempt
//    until its connect timeout, 5 s).
// The server is a private cluster started for the run (scripts/site-server); "gone silent" is its server
// processes stopped (SIGSTOP), which looks to the client as a pulled cable does: nothing answers and
// nothing is closed. The statement is made from a running event loop, as the window makes its calls.
// Run: bin/site_wait_bench
#include "platform/lns/database/NetworkDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/types.h>

using namespace lns;

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kTickMs = 5;

struct Gap
{
    double longestMs = 0;
    int ticks = 0;
    double tookMs = 0;
};

// Runs call (if any) from a running event loop with the ticking timer, then keeps the loop running until
// runForMs have passed since the start.
Gap measure(const std::function<void()> &call, int runForMs)
{
    Gap gap;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTickMs);
    QElapsedTimer since;
    QElapsedTimer total;
    bool calling = false;
    const auto note = [&] {
        gap.longestMs = std::max(gap.longestMs, double(since.nsecsElapsed()) / 1e6);
        since.restart();
    };
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        note();
        ++gap.ticks;
        if (!calling && total.elapsed() >= runForMs)
            loop.quit();
    });
    QTimer::singleShot(0, &loop, [&] {
        since.start();
        total.start();
        tick.start();
        if (call) {
            calling = true;
            QElapsedTimer took;
            took.start();
            call();
            gap.tookMs = double(took.nsecsElapsed()) / 1e6;
            calling = false;
            note();
        }
    });
    loop.exec();
    return gap;
}

void print(const char *what, const Gap &gap)
{
    std::printf("  %-62s %8.1f ms  (%.1f frames, %d ticks)\n", what, gap.longestMs, gap.longestMs / kFrameMs,
                gap.ticks);
}

qint64 postmasterPid(const QString &clusterFolder)
{
    QFile file(clusterFolder + QStringLiteral("/data/postmaster.pid"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readLine().trimmed().toLongLong();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const QString record = work.filePath(QStringLiteral("site-server.record"));
    const QString script = QStringLiteral(ZX_SOURCE_DIR "/scripts/site-server");
    if (QProcess::execute(script, {QStringLiteral("start"), QStringLiteral("--record"), record}) != 0) {
        std::fprintf(stderr, "site_wait_bench: the site server cannot start (scripts/site-server)\n");
        return 1;
    }
    QFile recordFile(record);
    recordFile.open(QIODevice::ReadOnly);
    const QString cluster = QString::fromLocal8Bit(recordFile.readAll()).trimmed();
    int status = 0;
    try {
        NetworkDatabase db(DatabaseLocation::server(
            QStringLiteral("host=%1 user=postgres dbname=site options='-c statement_timeout=1s'")
                .arg(cluster)));
        const qint64 backendPid = [&db] {
            SqlStatement backend = db.prepare("SELECT pg_backend_pid()");
            return backend.next() ? backend.integer(0) : 0;
        }();
        const qint64 serverPid = postmasterPid(cluster);
        if (backendPid <= 0 || serverPid <= 0)
            throw LnsError(0, QStringLiteral("the server's processes cannot be found"));
        const auto answered = [&db] {
            for (int i = 0; i < 200; ++i)
                db.prepare("SELECT 1").next();
        };

        std::printf("Longest gap between ticks of a %d ms timer on the window's thread (a frame: %.1f ms)\n",
                    kTickMs, kFrameMs);
        print("idle loop, 3 s", measure({}, 3000));
        print("200 statements answered (SELECT 1)", measure(answered, 0));

        ::kill(pid_t(serverPid), SIGSTOP);
        ::kill(pid_t(backendPid), SIGSTOP);
        QString outcome;
        const Gap statement = measure(
            [&] {
                try {
                    db.prepare("SELECT 1").next();
                    outcome = QStringLiteral("answered");
                } catch (const LnsError &e) {
                    outcome = e.description();
                }
            },
            0);
        print("a statement to a silent server, until its bound", statement);
        std::printf("    failed after %.1f s: %s\n", statement.tookMs / 1000, qPrintable(outcome));
        print("reconnecting in the background to a silent server, 12 s", measure({}, 12000));
        ::kill(pid_t(backendPid), SIGCONT);
        ::kill(pid_t(serverPid), SIGCONT);
    } catch (const LnsError &e) {
        std::fprintf(stderr, "site_wait_bench: %s\n", qPrintable(e.description()));
        status = 1;
    }
    QProcess::execute(script, {QStringLiteral("stop"), QStringLiteral("--record"), record});
    return status;
}
