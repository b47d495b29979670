#pragma once

#include "LensSources.h"

#include <QWidget>
#include <array>

class DevicePages;
class LensReadout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The lens: three quantities of the controller in very large type, readable from a distance. Each
// read-out has its own selector of 23 quantities; twice a second the read-outs copy what the main
// window shows, each with its unit beside it.
class fLupe : public QWidget
{
    Q_OBJECT
public:
    // Set while a lens window is open (from its load until it is about to close).
    inline static bool LensOpen = false;

    // fields: the main window's pages (display fields and state labels); nvoState: the raw field of the
    // output "nvoState"; flowUnit: the unit the main window shows volume flows in.
    fLupe(DevicePages &fields, QLineEdit *nvoState, qint16 flowUnit, const QString &objectName,
          QWidget *parent = nullptr);
    ~fLupe() override;

    QComboBox *comboSelect(int index) const { return m_combo[static_cast<size_t>(index)]; }
    LensReadout *lbl(int index) const { return m_lbl[static_cast<size_t>(index)]; }
    // The unit beside each read-out.
    QLabel *lblUnit(int index) const { return m_lblUnit[static_cast<size_t>(index)]; }
    QPushButton *cmdClose() const { return m_cmdClose; }
    QTimer *Timer1() const { return m_Timer1; }

    void Timer1_Timer();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showUnit(int k);

    DevicePages &m_fields;
    QLineEdit *m_nvoState;
    qint16 m_flowUnit;
    std::array<QComboBox *, LensSources::ReadoutCount> m_combo{};
    std::array<LensReadout *, LensSources::ReadoutCount> m_lbl{};
    std::array<QLabel *, LensSources::ReadoutCount> m_lblUnit{};
    QPushButton *m_cmdClose = nullptr;
    QTimer *m_Timer1 = nullptr;
};
