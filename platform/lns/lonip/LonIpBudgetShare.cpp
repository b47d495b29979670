#include "LonIpBudgetShare.h"

#include "platform/core/LnsError.h"
#include "platform/lns/database/NetworkDatabase.h"
#include "platform/lontalk/LonIpChannel.h"

#include <QFileInfo>
#include <QSysInfo>
#include <algorithm>

namespace lns {

double LonIpBudgetShare::shareOf(double budget, int liveMachines)
{
    return budget / std::max(1, liveMachines);
}

QString LonIpBudgetShare::machineName(const QString &bucketFile)
{
    return QSysInfo::machineHostName() + QLatin1Char(':') + QFileInfo(bucketFile).absolutePath();
}

LonIpBudgetShare::LonIpBudgetShare(NetworkDatabase &db, qint64 networkId, const QString &machine,
                                   double budget, lontalk::LonIpChannel *channel, QObject *parent)
    : QObject(parent), m_db(db), m_networkId(networkId), m_machine(machine), m_budget(budget),
      m_channel(channel)
{
    m_timer.setInterval(beatMs);
    connect(&m_timer, &QTimer::timeout, this, &LonIpBudgetShare::beat);
    beat();
    m_timer.start();
}

LonIpBudgetShare::~LonIpBudgetShare()
{
    try {
        m_db.prepare("DELETE FROM lonip_budget_shares WHERE network_id = ? AND machine = ?")
            .bind(m_networkId)
            .bind(m_machine)
            .exec();
    } catch (const LnsError &) {
        // The row falls silent instead, and the others take it for gone within silentAfterMs.
    }
}

void LonIpBudgetShare::beat()
{
    try {
        // The server's clock for every machine: the machines' own clocks need not agree.
        m_db.prepare("INSERT INTO lonip_budget_shares(network_id, machine, beat) VALUES(?, ?, now()) "
                     "ON CONFLICT(network_id, machine) DO UPDATE SET beat = now()")
            .bind(m_networkId)
            .bind(m_machine)
            .exec();
        // Silent for more than silentAfterMs: gone.
        auto live = m_db.prepare("SELECT count(*) FROM lonip_budget_shares WHERE network_id = ? AND (machine "
                                 "= ? OR beat > now() - interval '5 seconds')");
        live.bind(m_networkId).bind(m_machine);
        if (live.next())
            m_live = std::max(1, int(live.integer(0)));
    } catch (const LnsError &) {
        // The site server is out of reach: the last share holds until it answers again.
        return;
    }
    if (m_channel)
        m_channel->setBudget(share());
}

} // namespace lns
