/*
 * Builds the device window's ten-page tab control. The constructor creates every control that
 * carries a device value: the txtMyNVCP fields, the unit and automatic labels, the check boxes,
 * the DI radio groups, the mode lists, the state labels and the lamps. Each is parented to its
 * page's content widget but not yet laid out. buildPage lays out a page's frames only when the
 * page is first needed, picking the build method from a table indexed by page, and sets m_building
 * so that frame() files each group box under that page in m_pageFrames. page() and frames() build
 * pages on demand before returning.
 */
#include "window/DevicePages.h"

#include "model/FieldTable.h"

#include "window/GreyCheckBox.h"
#include "window/Lamp.h"
#include "window/PageScroller.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The lamp colour shown before any device value arrives; showNoValues puts it back.
const QColor LampBeforeFirstValue(255, 255, 128);

// The caption of a field's row; its buddy is the field, so Alt and the caption's key reach the field
// and the caption can be found from the field.
QLabel *captionOf(const QString &text, QLineEdit *field)
{
    auto *caption = new QLabel(text);
    caption->setBuddy(field);
    return caption;
}

// Fields that only display: live status, mode decoding, read-only device values, the recommended
// limits, and the limit fields while automatic device calculation is on (the window enables 19 and 20
// when it is switched off).
bool initiallyDisabled(int field)
{
    // For example, field 20 starts disabled, while field 23 starts enabled.
    return (field >= 7 && field <= 12) || (field >= 19 && field <= 22) || field == 27 ||
           (field >= 30 && field <= 40) || field == 48;
}

QString indexedName(const char *array, int index)
{
    // Makes names of the form txtMyNVCP(19), so the controls can be found by name like the items
    // of an indexed array.
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(index);
}

// The page each field sits on.
DevicePages::Page pageOfField(int field)
{
    using P = DevicePages::Page;
    // The fields are grouped in ascending ranges, with 48 as the one exception, placed on Mode.
    // For example, 16 is above 14 and not above 18, so it goes to Observe.
    if (field <= 6)
        return P::AiAo;
    if (field <= 12 || field == 48)
        return P::Mode;
    if (field <= 14)
        return P::Alarm;
    if (field <= 18)
        return P::Observe;
    if (field <= 29)
        return P::Control;
    if (field <= 34)
        return P::Diagnostics;
    if (field <= 40)
        return P::ActualValues;
    if (field <= 45)
        return P::Setpoints;
    return P::SpecialFunctions;
}

// Rows of caption, field and unit; the free space right of the units.
QGridLayout *rowGrid(QGroupBox *box)
{
    auto *grid = new QGridLayout(box);
    // Column 3 stays empty and takes all the stretch, so caption, field and unit keep their
    // natural widths on the left.
    grid->setColumnStretch(3, 1);
    return grid;
}

} // namespace

DevicePages::DevicePages(QWidget *parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("SSTab1"));
    // All ten captions stay in view: the user finds a page by its caption.
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);

    // Every page's content, empty until the page is built; the controls that hold the device's values
    // sit on it from the start, not yet laid out, so every rule that reads or writes a value works
    // alike on a page never shown.
    const QStringList captions = pageCaptions();
    for (int page = 0; page < PageCount; ++page) {
        auto *content = new QWidget;
        // m_content is in page order, so a Page value indexes it directly.
        m_content.append(content);
        addTab(new PageScroller(content), captions.at(page));
    }
    // m_built and m_pageFrames have one entry per page; buildPage and frame fill them in.
    m_built.fill(false, PageCount);
    m_pageFrames.resize(PageCount);

    // Ten digits plus a margin; Mode fields are wider so they fit the longest mode text.
    const int fieldWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16;
    const int modeFieldWidth = fontMetrics().horizontalAdvance(QStringLiteral("emergency operation")) + 24;
    for (int i = 0; i < FieldCount; ++i) {
        // The '---' text means no value yet; showNoValues writes the same text back.
        auto *field = new QLineEdit(QStringLiteral("---"), m_content.at(pageOfField(i)));
        field->setObjectName(indexedName("txtMyNVCP", i));
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(pageOfField(i) == Mode ? modeFieldWidth : fieldWidth);
        field->setEnabled(!initiallyDisabled(i));
        m_txtMyNVCP.append(field);
    }

    for (int i = 0; i < UnitLabelCount; ++i) {
        // lblUnit 0..2 are the units of the actual values, 3..6 those of the setpoints.
        auto *label = new QLabel(QStringLiteral("l/s"), m_content.at(i < 3 ? ActualValues : Setpoints));
        label->setObjectName(indexedName("lblUnit", i));
        m_lblUnit.append(label);
    }
    const QStringList automaticCaptions{QStringLiteral("limit open :"), QStringLiteral("limit close :"),
                                        QStringLiteral("l/s"),          QStringLiteral("l/s"),
                                        QStringLiteral("recommend"),    QStringLiteral("l/s"),
                                        QStringLiteral("l/s")};
    for (int i = 0; i < AutomaticLabelCount; ++i) {
        auto *label = new QLabel(automaticCaptions.at(i), m_content.at(Control));
        label->setObjectName(indexedName("lblAutomatic", i));
        // The automatic labels start disabled, together with the limit fields that stay disabled
        // while automatic calculation is on.
        label->setEnabled(false);
        m_lblAutomatic.append(label);
    }
    // These must run before any buildPage call, because the build methods only place controls and
    // never create the ones that hold values.
    makeAlarmControls();
    makeDiDoControls();
    makeModeControls();
    makeDiagnosticsControls();
    makeObserveControls();
    makeControlControls();

    // Built at once: the page shown first, and the pages that set the tab control's size (the largest
    // page sets it, so the window does not change its size when another page is first shown).
    for (const int page : sizingPages())
        buildPage(page);
    // Actual values is built here and shown first; buildPage does nothing if the page is already
    // built.
    buildPage(ActualValues);
    setCurrentIndex(ActualValues);
    // The others when first shown; this runs before any other handler of the change.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) { buildPage(index); });
}

QList<int> DevicePages::sizingPages()
{
    return {DiDo, Control};
}

bool DevicePages::isBuilt(int index) const
{
    // An out-of-range index reads as not built instead of failing.
    return index >= 0 && index < m_built.size() && m_built.at(index);
}

void DevicePages::buildPage(int index)
{
    // The page is marked built before its builder runs, so a second call for it during building,
    // or later, does nothing.
    if (index < 0 || index >= PageCount || m_built.at(index))
        return;
    m_built[index] = true;
    using Build = QList<QWidget *> (DevicePages::*)();
    // The order must match the Page enum and pageCaptions, because the page index picks the
    // builder.
    static constexpr Build builders[PageCount] = {
        &DevicePages::buildActualValues, &DevicePages::buildSetpoints, &DevicePages::buildSpecialFunctions,
        &DevicePages::buildAlarm,        &DevicePages::buildDiDo,      &DevicePages::buildMode,
        &DevicePages::buildDiagnostics,  &DevicePages::buildAiAo,      &DevicePages::buildObserve,
        &DevicePages::buildControl};
    // m_building tells frame() which page receives new group boxes; it is -1 outside a build, so
    // frame() may only be called from a build method.
    m_building = index;
    const QList<QWidget *> parts = (this->*builders[index])();
    m_building = -1;
    // Its frames stacked at the top, the free space below them.
    QWidget *content = m_content.at(index);
    auto *column = new QVBoxLayout(content);
    for (QWidget *part : parts)
        column->addWidget(part);
    column->addStretch(1);
    // Parts added to a page already on show would otherwise come up only with the next event round.
    if (content->isVisible()) {
        for (QWidget *part : parts)
            part->show();
    }
}

void DevicePages::buildAllPages() const
{
    // The const_cast lets const accessors build pages lazily; building adds only layout, and no
    // value changes.
    auto *self = const_cast<DevicePages *>(this);
    for (int page = 0; page < PageCount; ++page)
        self->buildPage(page);
}

QList<QGroupBox *> DevicePages::frames() const
{
    // Every page is built first, so the list holds all frames in page order, and within a page in
    // the order they were made.
    buildAllPages();
    QList<QGroupBox *> all;
    for (const QList<QGroupBox *> &onPage : m_pageFrames)
        all.append(onPage);
    return all;
}

void DevicePages::showNoValues()
{
    for (int i = 0; i < FieldCount; ++i) {
        // Each field goes back to '---', the no-value text.
        m_txtMyNVCP.at(i)->setText(QStringLiteral("---"));
        // The automatic limits enable their fields by the device's setting.
        if (i == 19 || i == 20)
            m_txtMyNVCP.at(i)->setEnabled(!initiallyDisabled(i));
    }
    for (QLabel *label : std::as_const(m_lblAutomatic))
        label->setEnabled(true);
    for (QLabel *state : std::as_const(m_lblState))
        state->setText(QStringLiteral("---"));
    for (Lamp *lamp : std::as_const(m_shapeState))
        lamp->setColor(LampBeforeFirstValue);
    m_shapeAlarm->setColor(LampBeforeFirstValue);
    // The mode labels and lblVmax show the blink through their Window colour; resetting it to the
    // Button colour clears any blink state.
    QList<QLabel *> blinking = m_modeLabel;
    blinking.append(m_lblVmax);
    for (QLabel *label : std::as_const(blinking)) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::Window, colours.color(QPalette::Button));
        label->setPalette(colours);
    }
}

QWidget *DevicePages::page(int index) const
{
    // The page is built first, so the returned widget already holds its frames; an index without a
    // PageScroller gives null.
    const_cast<DevicePages *>(this)->buildPage(index);
    const auto *scroller = qobject_cast<const PageScroller *>(widget(index));
    return scroller ? scroller->page() : nullptr;
}

QStringList DevicePages::pageCaptions()
{
    return {QStringLiteral("Actual alues"), QStringLiteral("Setpoints"), QStringLiteral("Special functions"),
            QStringLiteral("Alarm"),        QStringLiteral("DI / DO"),   QStringLiteral("Mode"),
            QStringLiteral("Diagnostics"),  QStringLiteral("AI / AO"),   QStringLiteral("Observe"),
            QStringLiteral("Control")};
}

QStringList DevicePages::modeTexts()
{
    return {QStringLiteral("day operation"), QStringLiteral("reduced operation"),
            QStringLiteral("emergency operation"), QStringLiteral("close"), QStringLiteral("open")};
}

QString DevicePages::diOptionCaption(int j)
{
    // Indexes below ModeChangeCount take the mode texts, 5 to 9 read 'n.a.', 10 to 15 name input
    // functions, and any other index gives an empty caption.
    if (j >= 0 && j < ModeChangeCount)
        return modeTexts().at(j);
    if (j >= 5 && j <= 9)
        return QStringLiteral("n.a.");
    switch (j) {
    case 10:
        return QStringLiteral("sash window contact");
    case 11:
        return QStringLiteral("motion detector - acoustic alarm");
    case 12:
        return QStringLiteral("motion detector - reduced face velocity (0,3 m/s)");
    case 13:
        return QStringLiteral("motion detector - both functions");
    case 14:
        return QStringLiteral("pressure reference switch (crossbox only)");
    case 15:
        return QStringLiteral("no function");
    default:
        return {};
    }
}

QList<QLabel *> DevicePages::flowUnitLabels() const
{
    QList<QLabel *> labels = m_lblUnit;
    // lblAutomatic 2, 3, 5 and 6 are the 'l/s' captions of the limit rows, so a change of the flow
    // unit must reach them too.
    for (int i : {2, 3, 5, 6})
        labels.append(m_lblAutomatic.at(i));
    return labels;
}

int DevicePages::addFieldRows(QGridLayout *grid, int row, std::initializer_list<int> fields)
{
    for (const int field : fields) {
        QLineEdit *edit = m_txtMyNVCP[field];
        // The caption comes from FieldTable and has the field as its buddy; column 2 gets a unit
        // only if the field has one.
        grid->addWidget(captionOf(FieldTable::caption(field), edit), row, 0);
        grid->addWidget(edit, row, 1);
        if (QWidget *unit = unitLabelOf(field))
            grid->addWidget(unit, row, 2);
        ++row;
    }
    // Returns the next free row, so a caller can go on adding to the same grid.
    return row;
}

QWidget *DevicePages::unitLabelOf(int field)
{
    // Volume flows show the window's flow unit labels; other fields a fixed unit, if they have one.
    switch (field) {
    // For example, field 41, the first setpoint, shows lblUnit 3, the first of the setpoint units.
    case 35:
        return m_lblUnit[0];
    case 36:
        return m_lblUnit[1];
    case 40:
        return m_lblUnit[2];
    case 41:
        return m_lblUnit[3];
    case 42:
        return m_lblUnit[4];
    case 43:
        return m_lblUnit[5];
    case 44:
        return m_lblUnit[6];
    default:
        break;
    }
    const QString unit = FieldTable::unit(field, 0);
    // Each call makes a new label, because a widget can sit in only one layout.
    return unit.isEmpty() ? nullptr : fixedLabel(unit);
}

QGroupBox *DevicePages::frame(const QString &caption)
{
    auto *box = new QGroupBox(caption);
    // m_building must be a valid page here, as set by buildPage.
    m_pageFrames[m_building].append(box);
    return box;
}

QLabel *DevicePages::fixedLabel(const QString &text)
{
    return new QLabel(text);
}

void DevicePages::makeAlarmControls()
{
    const QStringList captions{QStringLiteral("relay ( day operation / emergency operation)"),
                               QStringLiteral("LON ( day operation / emergency operation)"),
                               QStringLiteral("relay ( reduced operation / close / open )"),
                               QStringLiteral("LON ( reduced operation / close / open )"),
                               QStringLiteral("enable monitoring v-sensor fault")};
    for (int j = 0; j < AlarmTransCount; ++j) {
        auto *box = new GreyCheckBox(captions.at(j), m_content.at(Alarm));
        box->setObjectName(indexedName("chkAlarmTrans", j));
        // Grey until a device value sets it.
        box->setCheckState(Qt::PartiallyChecked);
        m_chkAlarmTrans.append(box);
    }
}

void DevicePages::makeDiDoControls()
{
    auto options = [this](const char *array, QList<QRadioButton *> &list, QButtonGroup *&group) {
        group = new QButtonGroup(m_content.at(DiDo));
        group->setExclusive(true);
        for (int j = 0; j < DiOptionCount; ++j) {
            auto *option = new QRadioButton(diOptionCaption(j), m_content.at(DiDo));
            option->setObjectName(indexedName(array, j));
            // Items 7..11 of the input configuration have no function; a device value may still select
            // them, but the user cannot.
            option->setEnabled(j < 5 || j > 9);
            // The button id is the option index, which idClicked reports and showRaw checks
            // buttons by.
            group->addButton(option, j);
            list.append(option);
        }
    };
    options("optDi1", m_optDi1, m_groupDi1);
    options("optDi2", m_optDi2, m_groupDi2);
}

void DevicePages::makeModeControls()
{
    QWidget *content = m_content.at(Mode);
    m_lblVmax = new QLabel(FieldTable::caption(48), content);
    m_lblVmax->setObjectName(QStringLiteral("lblVmax"));
    const QStringList modes = modeTexts();
    const char *labelNames[] = {"lblDay", "lblReduced", "lblEmergency", "lblClose", "lblOpen"};
    for (int r = 0; r < ModeChangeCount; ++r) {
        auto *label = new QLabel(modes.at(r), content);
        label->setObjectName(QLatin1String(labelNames[r]));
        // The live status display blinks these labels through their background.
        label->setAutoFillBackground(true);
        label->setMargin(2);
        QPalette colours = label->palette();
        // The labels start on the Button colour, the same colour showNoValues returns them to.
        colours.setColor(QPalette::Window, colours.color(QPalette::Button));
        label->setPalette(colours);
        m_modeLabel.append(label);

        auto *list = new QComboBox(content);
        list->setObjectName(indexedName("comModeChange", r));
        list->setEditable(false);
        list->addItems(modes);
        // -1 shows no item until a device value chooses one.
        list->setCurrentIndex(-1);
        m_comModeChange.append(list);
    }
    m_lblVmax->setAutoFillBackground(true);
    m_lblVmax->setMargin(2);
    // lblVmax takes the mode labels' look, so it blinks the same way they do.
    m_lblVmax->setPalette(m_modeLabel.first()->palette());
}

void DevicePages::makeDiagnosticsControls()
{
    QWidget *content = m_content.at(Diagnostics);
    for (int i = 0; i < StateCount; ++i) {
        auto *state = new QLabel(QStringLiteral("---"), content);
        state->setObjectName(indexedName("lblState", i));
        m_lblState.append(state);
    }
    for (int i = 0; i < StateCount; ++i) {
        auto *lamp = new Lamp(LampBeforeFirstValue, content);
        lamp->setObjectName(indexedName("shapeState", i));
        m_shapeState.append(lamp);
    }
    m_shapeAlarm = new Lamp(LampBeforeFirstValue, content);
    m_shapeAlarm->setObjectName(QStringLiteral("shapeAlarm"));
    m_checkLockAO = new GreyCheckBox(QStringLiteral("lock analog output voltage"), content);
    m_checkLockAO->setObjectName(QStringLiteral("check_LockAO"));
    // Grey until a device value sets it.
    m_checkLockAO->setCheckState(Qt::PartiallyChecked);
}

void DevicePages::makeObserveControls()
{
    const QStringList observeCaptions{QStringLiteral("observe volume flow"),
                                      QStringLiteral("observe velocity")};
    for (int j = 0; j < ObserveCount; ++j) {
        auto *check = new GreyCheckBox(observeCaptions.at(j), m_content.at(Observe));
        check->setObjectName(indexedName("chkObserve", j));
        check->setCheckState(Qt::PartiallyChecked);
        m_chkObserve.append(check);
    }
}

void DevicePages::makeControlControls()
{
    m_chkAutomatic = new GreyCheckBox(QStringLiteral("automatic device calculation"), m_content.at(Control));
    m_chkAutomatic->setObjectName(QStringLiteral("chkAutomatic"));
    m_chkAutomatic->setCheckState(Qt::PartiallyChecked);
}

QList<QWidget *> DevicePages::buildActualValues()
{
    QGroupBox *box = frame(QStringLiteral("actual values controller"));
    QGridLayout *grid = rowGrid(box);
    // The unit labels for fields 35, 36 and 40 are placed by unitLabelOf.
    addFieldRows(grid, 0, {35, 36, 37, 38, 39, 40});
    return {box};
}

QList<QWidget *> DevicePages::buildSetpoints()
{
    QGroupBox *box = frame(QStringLiteral("controller setpoints"));
    QGridLayout *grid = rowGrid(box);
    addFieldRows(grid, 0, {41, 42, 43, 44, 45});
    return {box};
}

QList<QWidget *> DevicePages::buildSpecialFunctions()
{
    QGroupBox *box = frame(QStringLiteral("special functions of operator terminal and motion detector"));
    QGridLayout *grid = rowGrid(box);
    addFieldRows(grid, 0, {46, 47});
    return {box};
}

QList<QWidget *> DevicePages::buildAlarm()
{
    QGroupBox *times = frame(QStringLiteral("alarm times"));
    QGridLayout *grid = rowGrid(times);
    addFieldRows(grid, 0, {13, 14});

    QGroupBox *transmission = frame(QStringLiteral("alarm transmission"));
    auto *column = new QVBoxLayout(transmission);
    for (QCheckBox *box : std::as_const(m_chkAlarmTrans))
        column->addWidget(box);
    return {times, transmission};
}

QList<QWidget *> DevicePages::buildDiDo()
{
    auto diFrame = [this](const QString &caption, const QList<QRadioButton *> &options) {
        QGroupBox *box = frame(caption);
        auto *column = new QVBoxLayout(box);
        // The radio buttons already exist and belong to their group; here they are only placed in
        // a column.
        for (QRadioButton *option : options)
            column->addWidget(option);
        return box;
    };
    QGroupBox *di1 = diFrame(QStringLiteral("digital input (DI1)"), m_optDi1);
    QGroupBox *di2 = diFrame(QStringLiteral("digital input (DI2)"), m_optDi2);

    auto *row = new QWidget;
    auto *columns = new QHBoxLayout(row);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(di1);
    columns->addWidget(di2);
    // The stretch keeps both DI frames at their natural width on the left.
    columns->addStretch(1);
    return {row};
}

QList<QWidget *> DevicePages::buildMode()
{
    QGroupBox *box = frame(QStringLiteral("mode operation and change mode"));
    auto *columns = new QHBoxLayout(box);

    // Left: the sources of the mode request and the priority between them.
    auto *sources = new QGridLayout;
    // lblVmax serves as the caption of field 48, so the label that blinks sits in the row it
    // stands for.
    const struct
    {
        QLabel *caption;
        int field;
    } sourceRows[] = {
        {fixedLabel(FieldTable::caption(7)), 7},
        {fixedLabel(FieldTable::caption(8)), 8},
        {fixedLabel(FieldTable::caption(9)), 9},
        {m_lblVmax, 48},
    };
    int row = 0;
    for (const auto &r : sourceRows) {
        r.caption->setBuddy(m_txtMyNVCP[r.field]);
        sources->addWidget(r.caption, row, 0);
        sources->addWidget(m_txtMyNVCP[r.field], row, 1);
        ++row;
    }
    // An empty gap row separates the request sources from the priority field below them.
    sources->setRowMinimumHeight(row++, 12);
    sources->addWidget(captionOf(FieldTable::caption(10), m_txtMyNVCP[10]), row, 0);
    sources->addWidget(m_txtMyNVCP[10], row, 1);
    sources->setRowStretch(row + 1, 1);

    // Right: the mode change matrix, then what the controller reports back.
    auto *matrix = new QGridLayout;
    QLabel *matrixCaption = fixedLabel(QStringLiteral("Mode Change"));
    matrixCaption->setMargin(2);
    matrix->addWidget(matrixCaption, 0, 0, 1, 2);
    for (int r = 0; r < ModeChangeCount; ++r) {
        matrix->addWidget(m_modeLabel.at(r), r + 1, 0);
        matrix->addWidget(m_comModeChange.at(r), r + 1, 1);
    }
    // An empty gap row separates the mode change matrix from the reported values.
    matrix->setRowMinimumHeight(ModeChangeCount + 1, 12);
    matrix->addWidget(captionOf(FieldTable::caption(11), m_txtMyNVCP[11]), ModeChangeCount + 2, 0);
    matrix->addWidget(m_txtMyNVCP[11], ModeChangeCount + 2, 1);
    matrix->addWidget(captionOf(FieldTable::caption(12), m_txtMyNVCP[12]), ModeChangeCount + 3, 0);
    matrix->addWidget(m_txtMyNVCP[12], ModeChangeCount + 3, 1);
    matrix->setRowStretch(ModeChangeCount + 4, 1);

    columns->addLayout(sources);
    columns->addSpacing(24);
    columns->addLayout(matrix);
    columns->addStretch(1);
    return {box};
}

QList<QWidget *> DevicePages::buildDiagnostics()
{
    QGroupBox *box = frame(QStringLiteral("diagnostic functions"));
    auto *columns = new QHBoxLayout(box);

    // Left: state texts and lamps.
    auto *states = new QGridLayout;
    const QStringList stateCaptions{QStringLiteral("digital input 1 :"), QStringLiteral("digital input 2 :"),
                                    QStringLiteral("auto zero :"), QStringLiteral("reduced face velocity :")};
    const QStringList lampCaptions{QStringLiteral("auto zero fault :"), QStringLiteral("MDT fault :"),
                                   QStringLiteral("velocity sensor fault :"),
                                   QStringLiteral("reference switch fault:")};
    const int stateWidth = fontMetrics().horizontalAdvance(QStringLiteral("not active")) + 8;
    int row = 0;
    for (int i = 0; i < StateCount; ++i, ++row) {
        QLabel *state = m_lblState.at(i);
        // Its text changes with every state value: a size of its own keeps the page from laying out.
        state->setFixedSize(stateWidth, state->sizeHint().height());
        states->addWidget(fixedLabel(stateCaptions.at(i)), row, 0);
        states->addWidget(state, row, 1);
    }
    // Empty 8-pixel gaps separate the state texts, the fault lamps and the alarm lamp.
    states->setRowMinimumHeight(row++, 8);
    for (int i = 0; i < StateCount; ++i, ++row) {
        states->addWidget(fixedLabel(lampCaptions.at(i)), row, 0);
        states->addWidget(m_shapeState.at(i), row, 1);
    }
    states->setRowMinimumHeight(row++, 8);
    states->addWidget(fixedLabel(QStringLiteral("alarmstate :")), row, 0);
    states->addWidget(m_shapeAlarm, row, 1);
    states->setRowStretch(row + 1, 1);

    // Right: measured voltages, the version, the output lock.
    auto *values = new QGridLayout;
    row = addFieldRows(values, 0, {30, 31, 32, 33, 34});
    values->setRowMinimumHeight(row++, 8);
    // The lock check box spans the caption, field and unit columns.
    values->addWidget(m_checkLockAO, row, 0, 1, 3);
    values->setRowStretch(row + 1, 1);

    columns->addLayout(states);
    columns->addSpacing(24);
    columns->addLayout(values);
    columns->addStretch(1);
    return {box};
}

QList<QWidget *> DevicePages::buildAiAo()
{
    QGroupBox *input = frame(QStringLiteral("Analog Input"));
    QGridLayout *grid = rowGrid(input);
    addFieldRows(grid, 0, {0, 1, 2, 3});

    QGroupBox *output = frame(QStringLiteral("Analog Output"));
    grid = rowGrid(output);
    addFieldRows(grid, 0, {4, 5});
    grid->addWidget(fixedLabel(QStringLiteral("at 90° please enter 230, at 60° please enter 185")), 2, 0, 1,
                    4);

    QGroupBox *cValue = frame(QStringLiteral("C value"));
    grid = rowGrid(cValue);
    addFieldRows(grid, 0, {6});
    grid->addWidget(fixedLabel(QStringLiteral("based on l/s")), 0, 2);

    // The three frames share one caption column width, so their fields line up.
    const int captionWidth = fontMetrics().horizontalAdvance(QStringLiteral("max damper position")) + 12;
    for (QGroupBox *box : {input, output, cValue})
        static_cast<QGridLayout *>(box->layout())->setColumnMinimumWidth(0, captionWidth);
    return {input, output, cValue};
}

QList<QWidget *> DevicePages::buildObserve()
{
    QGroupBox *box = frame(QStringLiteral("observation modes and control tolerances"));
    QGridLayout *grid = rowGrid(box);
    int row = 0;
    for (QCheckBox *check : std::as_const(m_chkObserve))
        grid->addWidget(check, row++, 0, 1, 3);
    grid->setRowMinimumHeight(row++, 8);
    // The transmission tolerance (16) is always in the device's own unit, l/s.
    addFieldRows(grid, row, {15, 16, 17, 18});
    return {box};
}

QList<QWidget *> DevicePages::buildControl()
{
    QGroupBox *box = frame(QStringLiteral("control settings"));
    auto *grid = new QGridLayout(box);
    grid->setColumnStretch(5, 1);
    // Column 3 holds the recommended values and is at least as wide as their heading.
    grid->setColumnMinimumWidth(3, fontMetrics().horizontalAdvance(QStringLiteral("recommend")));

    grid->addWidget(m_chkAutomatic, 0, 0, 1, 5);

    // The limits with the recommended values in a column of their own.
    m_lblAutomatic[0]->setBuddy(m_txtMyNVCP[19]);
    m_lblAutomatic[1]->setBuddy(m_txtMyNVCP[20]);
    // The 'recommend' heading spans the value column and its unit column, above the two limit
    // rows.
    grid->addWidget(m_lblAutomatic[4], 1, 3, 1, 2);
    grid->addWidget(m_lblAutomatic[0], 2, 0);
    grid->addWidget(m_txtMyNVCP[19], 2, 1);
    grid->addWidget(m_lblAutomatic[2], 2, 2);
    grid->addWidget(m_txtMyNVCP[21], 2, 3);
    grid->addWidget(m_lblAutomatic[5], 2, 4);
    grid->addWidget(m_lblAutomatic[1], 3, 0);
    grid->addWidget(m_txtMyNVCP[20], 3, 1);
    grid->addWidget(m_lblAutomatic[3], 3, 2);
    grid->addWidget(m_txtMyNVCP[22], 3, 3);
    grid->addWidget(m_lblAutomatic[6], 3, 4);

    grid->setRowMinimumHeight(4, 8);
    // The remaining control settings follow from row 5, after the gap left in row 4.
    addFieldRows(grid, 5, {23, 24, 25, 26, 27, 28, 29});
    return {box};
}
