#include "DeviceWindowBinding.h"

#include "ApplyCancel.h"
#include "BitFieldBinding.h"
#include "DevicePages.h"
#include "FieldBinding.h"
#include "LiveStatusView.h"
#include "ValueAgeView.h"
#include "model/FieldTable.h"
#include "model/FieldTip.h"
#include "model/FlowUnit.h"
#include "model/RecommendLimits.h"
#include "platform/catalog/ValueCodec.h"
#include "platform/ui/ExclusiveWork.h"
#include "platform/ui/PromptService.h"

#include <QApplication>
#include <QPointer>
#include <QSignalBlocker>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

DeviceWindowBinding::DeviceWindowBinding(const DeviceWindowControls &controls, DeviceWindowState &state,
                                         NvCpTable &table, QObject *parent)
    : QObject(parent), m_controls(controls), m_state(state), m_table(table)
{
    m_applyCancel = new ApplyCancel(m_controls, m_state, table, this);
    m_bits = new BitFieldBinding(m_controls, m_state, *m_applyCancel, this);
    m_fields = new FieldBinding(m_controls, m_state, *m_bits, *m_applyCancel, this);
    m_live = new LiveStatusView(m_controls, m_state, *m_applyCancel, this);
    m_ages = new ValueAgeView(m_controls, m_state, *m_applyCancel, this);
    connect(m_applyCancel, &ApplyCancel::rawTakenOver, m_fields, &FieldBinding::refreshFromRaw);

    // The page change comes after the new page is chosen, for a choice of the user or of code alike.
    m_shownPage = m_controls.pages->currentIndex();
    connect(m_controls.pages, &QTabWidget::currentChanged, this, &DeviceWindowBinding::SSTab1_Click);
    if (m_controls.cmdApply)
        connect(m_controls.cmdApply, &QPushButton::clicked, this, &DeviceWindowBinding::cmdApply_Click);
    if (m_controls.cmdCancel)
        connect(m_controls.cmdCancel, &QPushButton::clicked, this, &DeviceWindowBinding::cmdCancel_Click);
    if (m_controls.Timer1)
        connect(m_controls.Timer1, &QTimer::timeout, m_live, &LiveStatusView::Timer1_Timer);
}

DeviceWindowBinding::~DeviceWindowBinding() = default;

void DeviceWindowBinding::loadPages()
{
    DevicePages *pages = m_controls.pages;
    pages->setCurrentIndex(0);
    const QStringList modes = DevicePages::modeTexts();
    for (int r = 0; r < DevicePages::ModeChangeCount; ++r) {
        QComboBox *list = pages->comModeChange(r);
        if (list->count() != modes.size()) {
            list->clear();
            list->addItems(modes);
            list->setCurrentIndex(-1);
        }
    }
    for (int j = 0; j < modes.size(); ++j) {
        pages->optDi1(j)->setText(modes.at(j));
        pages->optDi2(j)->setText(modes.at(j));
    }
    const QStringList &captions = FieldTable::pageCaptions();
    for (int page = 0; page < captions.size() && page < pages->count(); ++page)
        pages->setTabText(page, captions.at(page));
    pages->chkAutomatic()->setCheckState(Qt::PartiallyChecked);
    ChangeUnits();
    showFieldTips(nullptr);
}

void DeviceWindowBinding::showFieldTips(const ResourceSet *deviceTypes)
{
    const ValueCodec codec(deviceTypes);
    for (int field = 0; field < DevicePages::FieldCount; ++field) {
        std::optional<ValueRange> range;
        const int index = FieldTable::spec(field).dataPoint;
        const TypeDef *type = index >= 0 ? codec.typeDef(m_table[index].typeName) : nullptr;
        // The first number of the type: the whole value, or the part a tolerance field shows.
        if (type && type->encoding == TypeDef::Encoding::Numeric && !type->fields.isEmpty()) {
            const TypeField &number = type->fields.first();
            range = ValueRange{number.min, number.max, number.decimals};
        }
        m_controls.pages->txtMyNVCP(field)->setToolTip(FieldTip::text(field, m_state.FlowUnit, range));
    }
}

void DeviceWindowBinding::showNoDeviceValues()
{
    // Raw fields drive nothing back while they are reset, and no change handler sees a name as a value.
    const bool live = m_state.WindowLive;
    m_state.WindowLive = false;
    m_applyCancel->discard();
    m_ages->stop();
    // This window's own raw fields: the table may still point at another window's until the session
    // fills it again.
    for (int index = 0; index < NvCpTable::Count; ++index) {
        NvCpRecord &record = m_table[index];
        record.lastValue.clear();
        const QList<QLineEdit *> &fields = index < NvCpTable::FirstNvo  ? m_controls.raw.nvi
                                           : index < NvCpTable::FirstCp ? m_controls.raw.nvo
                                                                        : m_controls.raw.cp;
        if (QLineEdit *field = fields.value(NvCpTable::rawPosition(index))) {
            const QSignalBlocker quiet(field);
            field->setText(record.name + QLatin1Char(':'));
        }
    }
    m_controls.pages->showNoValues();
    m_bits->showNoValues();
    m_state.WindowLive = live;
}

void DeviceWindowBinding::ChangeUnits()
{
    try {
        const QString unit = unitText(m_state.FlowUnit);
        const QList<QLabel *> labels = m_controls.pages->flowUnitLabels();
        for (QLabel *label : labels)
            label->setText(unit);
    } catch (const std::exception &) {
        Prompt::tell(QStringLiteral("Error in ChangeUnits"), DeviceWindowState::applicationTitle());
    }
}

void DeviceWindowBinding::SSTab1_Click()
{
    DevicePages *pages = m_controls.pages;
    const int chosen = pages->currentIndex();
    // The question and the run it starts wait while other work runs (a director's command may be
    // switching the device): the edits stay pending for the next page switch or button.
    if (m_controls.cmdApply && m_controls.cmdApply->isEnabled() && !ExclusiveWork::busy() &&
        m_shownPage != chosen) {
        // The question is asked on the page the edits were made on, so the user sees what the answer
        // applies or cancels; the chosen page follows either way.
        showPageQuietly(m_shownPage);
        const QPointer<DeviceWindowBinding> self(this);
        {
            ExclusiveWork::Scope work;
            const PromptAnswer answer =
                Prompt::ask(QStringLiteral("Do you want to apply the changes you made ?"),
                            DeviceWindowState::questionTitle(), PromptButtons::YesNo, PromptIcon::None);
            // The plug-in may have ended while the box was open.
            if (!self)
                return;
            if (answer == PromptAnswer::Yes)
                m_applyCancel->apply();
            else
                m_applyCancel->cancel();
        }
        if (!self)
            return;
        showPageQuietly(chosen);
    }
    m_shownPage = pages->currentIndex();
    const QString caption = pages->tabText(pages->currentIndex());
    const QStringList &captions = FieldTable::pageCaptions();
    if (caption == captions.at(DevicePages::Control))
        RecommendLimits();
}

void DeviceWindowBinding::showPageQuietly(int page)
{
    // The tab control shows the page; its page-change signal, which runs this handler, stays quiet.
    const QSignalBlocker quiet(m_controls.pages);
    m_controls.pages->setCurrentIndex(page);
}

void DeviceWindowBinding::RecommendLimits()
{
    DevicePages *pages = m_controls.pages;
    const std::optional<QString> limit =
        ::RecommendLimits(pages->txtMyNVCP(42)->text(), pages->txtMyNVCP(15)->text(), m_state.FlowUnit);
    if (!limit)
        return;
    pages->txtMyNVCP(21)->setText(*limit);
    pages->txtMyNVCP(22)->setText(*limit);
}

void DeviceWindowBinding::cmdApply_Click()
{
    // Apply lets events run in its error boxes; it neither starts inside other work nor lets other
    // work start inside it.
    if (ExclusiveWork::busy()) {
        QApplication::beep();
        return;
    }
    ExclusiveWork::Scope work;
    m_applyCancel->apply();
}

void DeviceWindowBinding::cmdCancel_Click()
{
    if (ExclusiveWork::busy()) {
        QApplication::beep();
        return;
    }
    ExclusiveWork::Scope work;
    m_applyCancel->cancel();
}
