#pragma once

#include "platform/ui/ExclusiveWork.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

class QStatusBar;

// What the window shows while a call waits for the site server (the engine lets events run meanwhile):
// after a moment the status bar says so, until the answer comes. For as long as the wait lasts the
// plug-in counts as busy, so a director's call or a click that would start other work is answered busy
// instead of running inside the wait.
class SiteServerWaitIndicator : public QObject
{
    Q_OBJECT
public:
    // How long a wait goes unremarked: most answers come sooner, and a flicker would say nothing.
    static constexpr int momentMs = 300;
    static constexpr int lingerMs = 100;
    static QString text();

    explicit SiteServerWaitIndicator(QStatusBar *bar, QObject *parent = nullptr);
    ~SiteServerWaitIndicator() override;

    // Connected to the object server's report of a wait starting (true) and ending (false).
    void setWaiting(bool waiting);
    bool isWaiting() const { return m_busy != nullptr; }

private:
    void show();
    void clear();

    QPointer<QStatusBar> m_bar;
    QTimer m_moment;
    // The line stays a little after a wait ends: the next statement of the same call may wait too.
    QTimer m_linger;
    std::unique_ptr<ExclusiveWork::Scope> m_busy;
    bool m_shown = false;
};
