#include "fLupe.h"

#include "LensReadout.h"
#include "window/DevicePages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

fLupe::fLupe(DevicePages &fields, QLineEdit *nvoState, qint16 flowUnit, const QString &objectName,
             QWidget *parent)
    : QWidget(parent), m_fields(fields), m_nvoState(nvoState), m_flowUnit(flowUnit)
{
    setObjectName(QStringLiteral("fLupe"));
    // A fixed dialog border without minimise and maximise buttons; as a dialog of the main window it
    // stays out of the task bar.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("lens - ") + objectName);
    LensOpen = true;

    auto *column = new QVBoxLayout(this);
    for (int k = 0; k < LensSources::ReadoutCount; ++k) {
        auto *combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("comboSelect(%1)").arg(k));
        for (const LensEntry &entry : LensSources::entries())
            combo->addItem(entry.text, entry.code);
        combo->setCurrentIndex(LensSources::InitialSelection[static_cast<size_t>(k)]);
        auto *readout = new LensReadout(this);
        readout->setObjectName(QStringLiteral("lbl(%1)").arg(k));
        // The unit in large type too, beside the value; as wide as the widest unit, so a new choice
        // lays nothing out again.
        auto *unit = new QLabel(this);
        unit->setObjectName(QStringLiteral("lblUnit(%1)").arg(k));
        QFont unitFont = unit->font();
        unitFont.setPointSize(28);
        unit->setFont(unitFont);
        unit->setFixedWidth(QFontMetrics(unitFont).horizontalAdvance(QStringLiteral("m\u00B3/h")) + 8);
        unit->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        m_combo[static_cast<size_t>(k)] = combo;
        m_lbl[static_cast<size_t>(k)] = readout;
        m_lblUnit[static_cast<size_t>(k)] = unit;
        column->addWidget(combo);
        auto *value = new QHBoxLayout;
        value->addStretch(1);
        value->addWidget(readout);
        value->addWidget(unit);
        value->addStretch(1);
        column->addLayout(value);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, k] { showUnit(k); });
        showUnit(k);
    }
    m_cmdClose = new QPushButton(QStringLiteral("close"), this);
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_cmdClose);
    column->addLayout(row);
    column->setSizeConstraint(QLayout::SetFixedSize);
    // The selectors take the width of the read-outs.
    for (QComboBox *combo : m_combo)
        combo->setMinimumWidth(m_lbl[0]->sizeHint().width());

    connect(m_cmdClose, &QPushButton::clicked, this, &QWidget::close);
    m_Timer1 = new QTimer(this);
    m_Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(m_Timer1, &QTimer::timeout, this, &fLupe::Timer1_Timer);
    m_Timer1->start(500);

    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

fLupe::~fLupe()
{
    LensOpen = false;
}

void fLupe::showUnit(int k)
{
    const int code = m_combo[static_cast<size_t>(k)]->currentData().toInt();
    m_lblUnit[static_cast<size_t>(k)]->setText(LensSources::unit(code, m_flowUnit));
}

void fLupe::Timer1_Timer()
{
    const auto field = [this](int index) { return m_fields.txtMyNVCP(index)->text(); };
    const auto stateLabel = [this](int index) { return m_fields.lblState(index)->text(); };
    const QString nvoState = m_nvoState ? m_nvoState->text() : QString();
    for (int k = 0; k < LensSources::ReadoutCount; ++k) {
        // A read-out whose source cannot be read keeps its text; the next one is still shown.
        try {
            const int code = m_combo[static_cast<size_t>(k)]->currentData().toInt();
            if (const std::optional<QString> text = LensSources::text(code, field, stateLabel, nvoState))
                m_lbl[static_cast<size_t>(k)]->setText(*text);
        } catch (const std::exception &) {
        }
    }
}

void fLupe::closeEvent(QCloseEvent *event)
{
    LensOpen = false;
    m_Timer1->stop();
    event->accept();
}

void fLupe::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
