/*
 * A fixed-size dialog window holds a Register button, a framed Deregister button with its mode
 * list, and an Exit button. Each click handler calls into PlugInRegistration and then closes the
 * window. The constructor runs Form_Load, which fills the mode list and may ask about a stale
 * registration, before the window is sized and centred. closeEvent refuses to close while a
 * deregistration runs and otherwise emits unloaded once.
 */
#include "fRegisterPlugIn.h"

#include "PlugInRegistration.h"
#include "RegistrationTexts.h"
#include "StaleRegistration.h"
#include "platform/ui/PromptService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

// Top-level dialog flags give a title bar with only a close button, and a size the user cannot
// change.
fRegisterPlugIn::fRegisterPlugIn(PlugInRegistration &registration, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_registration(registration), m_bRegister(new QPushButton(QStringLiteral("&Register Plug-in"), this)),
      m_frame1(new QFrame(this)),
      m_bDeregister(new QPushButton(QStringLiteral("&Deregister Plug-in"), m_frame1)),
      m_cmbDeregMode(new QComboBox(m_frame1)), m_bExit(new QPushButton(QStringLiteral("&Exit"), this))
{
    setObjectName(QStringLiteral("fRegisterPlugIn"));
    // Only a placeholder, because Form_Load replaces it with the plug-in name.
    setWindowTitle(QStringLiteral("Plug-in name will be set here at run time"));
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    m_bRegister->setObjectName(QStringLiteral("bRegister"));
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setFrameShape(QFrame::StyledPanel);
    m_bDeregister->setObjectName(QStringLiteral("bDeregister"));
    m_cmbDeregMode->setObjectName(QStringLiteral("cmbDeregMode"));
    m_cmbDeregMode->setEditable(false);
    m_bExit->setObjectName(QStringLiteral("bExit"));

    auto *frameLayout = new QVBoxLayout(m_frame1);
    frameLayout->addWidget(m_bDeregister);
    frameLayout->addWidget(m_cmbDeregMode);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bRegister);
    layout->addWidget(m_frame1);
    layout->addWidget(m_bExit);

    connect(m_bRegister, &QPushButton::clicked, this, &fRegisterPlugIn::bRegister_Click);
    connect(m_bDeregister, &QPushButton::clicked, this, &fRegisterPlugIn::bDeregister_Click);
    connect(m_bExit, &QPushButton::clicked, this, &QWidget::close);

    // Form_Load runs before the size is fixed, so the size hint already includes the filled list;
    // its stale-registration prompt comes before the window is shown.
    Form_Load();
    // The layout sets the height, and the width is at least 260 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
    // Without a primary screen the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void fRegisterPlugIn::Form_Load()
{
    setWindowTitle(RegistrationTexts::plugInName());
    m_cmbDeregMode->clear();
    m_cmbDeregMode->addItems(
        {QStringLiteral("Minimal Mode"), QStringLiteral("Complete Mode"), QStringLiteral("Exhaustive Mode")});
    // Index 1 (Complete Mode) is the default and gives mode 0 through modeOfIndex; Minimal gives
    // -1 and Exhaustive gives 1.
    m_cmbDeregMode->setCurrentIndex(1);
    offerStaleRemoval();
}

void fRegisterPlugIn::offerStaleRemoval()
{
    // A registration whose program is gone cannot be deregistered by that program: offered here, as by
    // lns setup. Registering this copy afterwards is the window's own button.
    const QString gone = StaleRegistration::goneProgram();
    if (gone.isEmpty())
        return;
    // Yes is the default answer, and any other answer leaves the registration in place.
    if (Prompt::ask(StaleRegistration::question(gone), RegistrationTexts::plugInName(), PromptButtons::YesNo,
                    PromptIcon::Question, PromptAnswer::Yes) != PromptAnswer::Yes)
        return;
    QString error;
    // On failure remove fills error, and the second message shows that reason.
    if (StaleRegistration::remove(error))
        Prompt::tell(QStringLiteral("The registration of %1 is removed.").arg(gone),
                     RegistrationTexts::plugInName(), PromptIcon::Information);
    else
        Prompt::tell(QStringLiteral("The registration of %1 was not removed: %2").arg(gone, error),
                     RegistrationTexts::plugInName(), PromptIcon::Error);
}

void fRegisterPlugIn::bRegister_Click()
{
    // The result is not checked, so the window closes either way.
    m_registration.RegisterPlugIn(true);
    close();
}

void fRegisterPlugIn::bDeregister_Click()
{
    const int mode = modeOfIndex(m_cmbDeregMode->currentIndex());
    // Disabling the controls and setting m_busy come before the repaint and event processing, so
    // the disabled state is drawn and a close arriving meanwhile is ignored by closeEvent.
    setControlsEnabled(false);
    m_busy = true;
    repaint();
    QCoreApplication::processEvents();
    m_registration.DeregisterPlugIn(mode, true);
    // Cleared before close(), otherwise closeEvent would ignore this close as well.
    m_busy = false;
    setControlsEnabled(true);
    close();
}

void fRegisterPlugIn::setControlsEnabled(bool enabled)
{
    m_cmbDeregMode->setEnabled(enabled);
    m_bRegister->setEnabled(enabled);
    m_bDeregister->setEnabled(enabled);
    m_bExit->setEnabled(enabled);
}

void fRegisterPlugIn::keyPressEvent(QKeyEvent *event)
{
    // bExit is the cancel button: Escape presses it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // While the controls are disabled, Escape is accepted and does nothing.
        if (m_bExit->isEnabled())
            m_bExit->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void fRegisterPlugIn::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        // Ignoring the event also keeps the window open against the title-bar close button.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    // Only an accepted close emits, and m_unloaded prevents a second emit when the window is
    // closed again.
    if (event->isAccepted() && !m_unloaded) {
        m_unloaded = true;
        emit unloaded();
    }
}
