#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace lontalk {
class LonIpChannel;
}

namespace lns {

class NetworkDatabase;

// A machine's share of a channel's budget on a site server. Each machine (each shared bucket: one user's
// processes on one computer) keeps a row in lonip_budget_shares (network, machine, heartbeat) that it
// renews every second; a machine whose row was not renewed for `silentAfterMs` has dropped out. The
// channel is paced to the budget divided by the live machines, this one included, so the machines of a
// site together stay within the channel's budget. When the database cannot be reached the last share
// stays.
class LonIpBudgetShare : public QObject
{
public:
    static constexpr int beatMs = 1000;
    static constexpr int silentAfterMs = 5000;

    // The channel's pace when `liveMachines` share a budget (this machine counts even when its row could
    // not be written yet).
    static double shareOf(double budget, int liveMachines);
    // This machine's name in the table: the host and the folder of its shared bucket, so two users of one
    // computer, with two buckets, are two shares.
    static QString machineName(const QString &bucketFile);

    // Beats once at once (the channel starts at its share) and then every beatMs.
    LonIpBudgetShare(NetworkDatabase &db, qint64 networkId, const QString &machine, double budget,
                     lontalk::LonIpChannel *channel, QObject *parent = nullptr);
    // Takes the row away, so the other machines' shares grow at their next beat.
    ~LonIpBudgetShare() override;

    // Renews the row and counts the live machines; the channel takes its share.
    void beat();
    int liveMachines() const { return m_live; }
    double share() const { return shareOf(m_budget, m_live); }

private:
    NetworkDatabase &m_db;
    qint64 m_networkId;
    QString m_machine;
    double m_budget;
    QPointer<lontalk::LonIpChannel> m_channel;
    QTimer m_timer;
    int m_live = 1;
};

} // namespace lns
