#pragma once

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The options window: the unit volume flows are shown in, and the technician's name a commissioning
// report is made out for (stored with the unit, in effect at once). "OK" stores the chosen unit in the INI
// file, then tells the user that the change takes effect at the next start; a unit that cannot be stored is
// told with the reason instead and the window stays open. "Cancel" stores nothing. The running window
// keeps the unit it started with.
class frmOption : public QDialog
{
    Q_OBJECT
public:
    // flowUnit: the unit in force (selects its option; other values select "l/s"); iniFile: where OK
    // stores the choice (key "unit" of section "main").
    frmOption(qint16 flowUnit, const QString &iniFile, QWidget *parent = nullptr);

    QLabel *Label1() const { return m_label1; }
    QRadioButton *optUnits(int index) const { return m_optUnits.value(index); }
    QLineEdit *txtTechnician() const { return m_txtTechnician; }
    QPushButton *cmdApply() const { return m_cmdApply; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }

private:
    void cmdApply_Click();

    QString m_iniFile;
    QLabel *m_label1;
    QList<QRadioButton *> m_optUnits;
    QLineEdit *m_txtTechnician;
    QPushButton *m_cmdApply;
    QPushButton *m_cmdCancel;
};
