#include "fProgress.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScreen>
#include <QVBoxLayout>

namespace {
QPointer<fProgress> &theWindow()
{
    static QPointer<fProgress> window;
    return window;
}
} // namespace

fProgress::fProgress()
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_caption(new QLabel(this)),
      m_bar(new QProgressBar(this)), m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("fProgress"));
    setWindowTitle(QStringLiteral("KELM Zephyrax01"));
    setModal(false);

    m_caption->setText(QStringLiteral("Quorvalent"));
    m_caption->setAlignment(Qt::AlignCenter);
    QFont big = m_caption->font();
    big.setPointSizeF(big.pointSizeF() * 2.0);
    big.setBold(true);
    m_caption->setFont(big);

    m_bar->setRange(0, 99);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);

    m_status->setText(QString::fromLatin1(InitialStatus));
    m_status->setMinimumWidth(420);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(m_bar);
    layout->addWidget(m_status);
    setFixedSize(sizeHint());

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_hourglass = true;
}

fProgress::~fProgress()
{
    releaseHourglass();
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
    QPointer<fProgress> &window = theWindow();
    if (!window)
        window = new fProgress();
    return *window;
}

fProgress *fProgress::current()
{
    return theWindow().data();
}

void fProgress::closeWindow()
{
    QPointer<fProgress> &window = theWindow();
    if (!window)
        return;
    fProgress *closing = window.data();
    window = nullptr;
    closing->hide();
    closing->releaseHourglass();
    // A caller further up the stack may be inside this window (its status step lets events run, and
    // a nested routine may close it there): it goes once control is back in the event loop.
    closing->deleteLater();
}

void fProgress::DisplayStatus(const QString &text)
{
    if (!isVisible())
        show();
    setStatusLine(text);
    m_bar->setValue(static_cast<int>(QRandomGenerator::global()->bounded(100)));
    QCoreApplication::processEvents();
}

void fProgress::setStatusLine(const QString &text)
{
    m_status->setText(text);
}

QString fProgress::statusLine() const
{
    return m_status->text();
}

int fProgress::barValue() const
{
    return m_bar->value();
}
