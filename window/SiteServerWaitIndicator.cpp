#include "SiteServerWaitIndicator.h"

#include <QStatusBar>

QString SiteServerWaitIndicator::text()
{
    return QStringLiteral("Waiting for the site server…");
}

SiteServerWaitIndicator::SiteServerWaitIndicator(QStatusBar *bar, QObject *parent)
    : QObject(parent), m_bar(bar)
{
    m_moment.setSingleShot(true);
    m_moment.setInterval(momentMs);
    connect(&m_moment, &QTimer::timeout, this, &SiteServerWaitIndicator::show);
    m_linger.setSingleShot(true);
    m_linger.setInterval(lingerMs);
    connect(&m_linger, &QTimer::timeout, this, &SiteServerWaitIndicator::clear);
}

SiteServerWaitIndicator::~SiteServerWaitIndicator()
{
    m_busy.reset();
    clear();
}

void SiteServerWaitIndicator::setWaiting(bool waiting)
{
    if (waiting) {
        if (!m_busy)
            m_busy = std::make_unique<ExclusiveWork::Scope>();
        m_linger.stop();
        if (!m_shown)
            m_moment.start();
        return;
    }
    m_busy.reset();
    m_moment.stop();
    if (m_shown)
        m_linger.start();
}

void SiteServerWaitIndicator::clear()
{
    // Only the line this put up: another message shown since stays.
    if (m_shown && m_bar && m_bar->currentMessage() == text())
        m_bar->clearMessage();
    m_shown = false;
}

void SiteServerWaitIndicator::show()
{
    if (!m_busy || !m_bar)
        return;
    m_shown = true;
    m_bar->showMessage(text());
}
