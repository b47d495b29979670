#pragma once

#include <QWidget>

class PlugInRegistration;
class QComboBox;
class QFrame;
class QPushButton;

// The registration window of a start by hand: register the plug-in, deregister it in one of three
// modes, or leave. Each button does at most one thing and then closes the window; however it is
// closed, `unloaded` is emitted once, and the host ends the process on it. On opening it offers to remove
// a registration whose program is gone.
class fRegisterPlugIn : public QWidget
{
    Q_OBJECT
public:
    explicit fRegisterPlugIn(PlugInRegistration &registration, QWidget *parent = nullptr);

    QPushButton *bRegister() const { return m_bRegister; }
    QPushButton *bDeregister() const { return m_bDeregister; }
    QPushButton *bExit() const { return m_bExit; }
    QComboBox *cmbDeregMode() const { return m_cmbDeregMode; }
    QFrame *Frame1() const { return m_frame1; }

    // The deregistration mode of a list index (index minus 1).
    static int modeOfIndex(int index) { return index - 1; }

signals:
    void unloaded();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    // Asks whether to remove a registration whose program is gone (StaleRegistration) and does so.
    void offerStaleRemoval();
    void bRegister_Click();
    void bDeregister_Click();
    void setControlsEnabled(bool enabled);

    PlugInRegistration &m_registration;
    QPushButton *m_bRegister;
    QFrame *m_frame1;
    QPushButton *m_bDeregister;
    QComboBox *m_cmbDeregMode;
    QPushButton *m_bExit;
    bool m_unloaded = false;
    bool m_busy = false; // deregistering: the window does not close under it
};
