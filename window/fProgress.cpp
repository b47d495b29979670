#include "fProgress.h"

#include "CachedTextLabel.h"
#include "platform/ui/RepaintPacer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QPointer<fProgress> &theWindow()
{
    static QPointer<fProgress> window;
    return window;
}

// When the progress steps last let events run; invalid: at the next step.
QElapsedTimer &eventsRan()
{
    static QElapsedTimer ran;
    return ran;
}

// Where the window's parts go. Every progress window looks the same, so a layout works it out once
// per process; measuring the texts costs more than all else a short-lived window does.
struct ProgressGeometry
{
    bool known = false;
    QSize window;
    QRect caption;
    QRect bar;
    QRect status;
};

ProgressGeometry &progressGeometry()
{
    static ProgressGeometry known;
    return known;
}

// The bar shows activity with a random value, so each paint draws a new bar: the classic style draws it
// as plain blocks, at a small part of the cost of shaded and rounded styles.
QStyle *barStyle()
{
    static QPointer<QStyle> style = [] {
        QStyle *created = QStyleFactory::create(QStringLiteral("Windows"));
        if (created)
            created->setParent(qApp);
        return created;
    }();
    return style.data();
}
} // namespace

fProgress::fProgress()
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_statusLine(QString::fromLatin1(InitialStatus))
{
    setObjectName(QStringLiteral("fProgress"));
    // It reports progress and takes no input: showing it leaves the active window active.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("KELM Zephyrax01"));
    setModal(false);
    // A session writes dozens of lines in a few milliseconds; the window paints the newest one at most
    // every 50 ms (and before any prompt), which is all anyone can read.
    m_pacer = new RepaintPacer(this, StatusPaintIntervalMs);

    m_showTimer = new QTimer(this);
    m_showTimer->setSingleShot(true);
    m_showTimer->setTimerType(Qt::PreciseTimer);
    connect(m_showTimer, &QTimer::timeout, this, [this] {
        if (!m_open)
            return;
        build();
        show();
    });
}

void fProgress::build()
{
    if (isBuilt())
        return;
    m_caption = new CachedTextLabel(this);
    m_bar = new QProgressBar(this);
    m_status = new CachedTextLabel(this);
    m_caption->setText(QStringLiteral("Quorvalent"));
    m_caption->setAlignment(Qt::AlignCenter);
    QFont big = m_caption->font();
    big.setPointSizeF(big.pointSizeF() * 2.0);
    big.setBold(true);
    m_caption->setFont(big);

    if (QStyle *style = barStyle())
        m_bar->setStyle(style);
    m_bar->setRange(0, 99);
    m_bar->setValue(m_barValue);
    m_bar->setTextVisible(false);

    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setText(QString::fromLatin1(InitialStatus));

    ProgressGeometry &parts = progressGeometry();
    if (!parts.known) {
        // The status line gets a size of its own: a new line repaints the label and lays out nothing.
        m_status->setFixedSize(m_status->sizeHint().expandedTo(QSize(420, 0)));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_caption);
        layout->addWidget(m_bar);
        layout->addWidget(m_status);
        parts.window = sizeHint();
        resize(parts.window);
        layout->activate();
        parts.caption = m_caption->geometry();
        parts.bar = m_bar->geometry();
        parts.status = m_status->geometry();
        parts.known = true;
        delete layout; // the parts keep their places
    }
    m_caption->setGeometry(parts.caption);
    m_bar->setGeometry(parts.bar);
    m_status->setFixedSize(parts.status.size());
    m_status->move(parts.status.topLeft());
    m_status->setText(m_statusLine);
    setFixedSize(parts.window);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

fProgress::~fProgress()
{
    releaseHourglass();
}

void fProgress::takeHourglass()
{
    if (m_hourglass)
        return;
    m_hourglass = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void fProgress::releaseHourglass()
{
    if (!m_hourglass)
        return;
    m_hourglass = false;
    QApplication::restoreOverrideCursor();
}

fProgress &fProgress::window()
{
    // One window for the process: making its parts and working out their layout costs more than a whole
    // session of a device, which opens and closes it several times.
    QPointer<fProgress> &window = theWindow();
    if (!window)
        window = new fProgress();
    if (!window->m_open) {
        window->m_open = true;
        window->setStatusLine(QString::fromLatin1(InitialStatus));
        window->takeHourglass();
        // A routine that opens the window lets events run at its first step.
        eventsRan().invalidate();
    }
    return *window;
}

fProgress *fProgress::current()
{
    fProgress *window = theWindow().data();
    return window && window->m_open ? window : nullptr;
}

void fProgress::closeWindow()
{
    fProgress *window = current();
    if (!window)
        return;
    window->m_open = false;
    window->m_showTimer->stop();
    window->hide();
    window->releaseHourglass();
}

void fProgress::DisplayStatus(const QString &text)
{
    // A routine that writes into a window closed under it (by a nested routine) opens it again.
    if (!m_open) {
        m_open = true;
        takeHourglass();
    }
    showSoon();
    setStatusLine(text);
    m_barValue = static_cast<int>(QRandomGenerator::global()->bounded(100));
    if (m_bar)
        m_bar->setValue(m_barValue);
    letEventsRun();
}

void fProgress::showSoon()
{
    if (!m_open || isVisible() || m_showTimer->isActive())
        return;
    m_showTimer->start(ShowAfterMs);
}

void fProgress::letEventsRun()
{
    QElapsedTimer &ran = eventsRan();
    const fProgress *window = theWindow().data();
    if (ran.isValid() && ran.nsecsElapsed() < RepaintPacer::frameNs(window))
        return;
    ran.start();
    QCoreApplication::processEvents();
}

void fProgress::setStatusLine(const QString &text)
{
    m_statusLine = text;
    if (m_status)
        m_status->setText(text);
}

QString fProgress::statusLine() const
{
    return m_statusLine;
}

int fProgress::barValue() const
{
    return m_barValue;
}
