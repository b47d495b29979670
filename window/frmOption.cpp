#include "frmOption.h"

#include "model/FlowUnit.h"
#include "model/PlugInSettings.h"
#include "platform/ui/PromptService.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

frmOption::frmOption(qint16 flowUnit, const QString &iniFile, QWidget *parent)
    : QDialog(parent), m_iniFile(iniFile)
{
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("Options"));
    // A fixed dialog border: no minimise or maximise button; as a dialog of its owner it stays out of the
    // task bar and opens centred on it.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    m_label1 = new QLabel(QStringLiteral("unit of volume flow :"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    auto *group = new QButtonGroup(this);
    for (int index = 0; index < 3; ++index) {
        // Each unit is chosen by its first letter ("c&fm": "&Cancel" has C).
        const QString unit = unitText(static_cast<qint16>(index));
        auto *option = new QRadioButton(index == 2 ? QStringLiteral("c&fm") : QLatin1Char('&') + unit, this);
        option->setObjectName(QStringLiteral("optUnits(%1)").arg(index));
        group->addButton(option, index);
        m_optUnits.append(option);
    }
    m_txtTechnician = new QLineEdit(technicianName(iniFile), this);
    m_txtTechnician->setObjectName(QStringLiteral("txtTechnician"));
    m_txtTechnician->setMaxLength(80);
    auto *technician = new QLabel(QStringLiteral("&technician's name (reports) :"), this);
    technician->setBuddy(m_txtTechnician);
    m_cmdApply = new QPushButton(QStringLiteral("&OK"), this);
    m_cmdApply->setObjectName(QStringLiteral("cmdApply"));
    m_cmdApply->setDefault(true);
    // QDialog presses reject on Escape, which is what "Cancel" does.
    m_cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_label1, 0, 0, 1, 2);
    auto *options = new QVBoxLayout;
    for (QRadioButton *option : std::as_const(m_optUnits))
        options->addWidget(option);
    grid->addLayout(options, 1, 0);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_cmdApply);
    buttons->addWidget(m_cmdCancel);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(technician, 2, 0, 1, 2);
    grid->addWidget(m_txtTechnician, 3, 0, 1, 2);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    const int selected = flowUnit >= 0 && flowUnit <= 2 ? flowUnit : 0;
    m_optUnits.at(selected)->setChecked(true);

    connect(m_cmdApply, &QPushButton::clicked, this, &frmOption::cmdApply_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmOption::cmdApply_Click()
{
    for (int index = 0; index < m_optUnits.size(); ++index) {
        if (m_optUnits.at(index)->isChecked()) {
            // A choice that was not stored would be lost at the restart the message asks for: said with
            // its reason, and the window stays open for another try or Cancel.
            QString error;
            if (!writeSetting(m_iniFile, QStringLiteral("main"), QStringLiteral("unit"),
                              QString::number(index), &error)) {
                Prompt::tell(QStringLiteral("The unit of volume flow was not saved: ") + error,
                             QStringLiteral("Options"), PromptIcon::Error);
                return;
            }
            break;
        }
    }
    const QString name = m_txtTechnician->text().trimmed();
    QString error;
    if (name != technicianName(m_iniFile) &&
        !writeSetting(m_iniFile, QStringLiteral("main"), QStringLiteral("technician"), name, &error)) {
        Prompt::tell(QStringLiteral("The technician's name was not saved: ") + error,
                     QStringLiteral("Options"), PromptIcon::Error);
        return;
    }
    Prompt::tell(QStringLiteral("Please restart the Plugin, to assume the changes."), QStringLiteral("info"),
                 PromptIcon::Information);
    accept();
}
