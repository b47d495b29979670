#pragma once

#include <QList>
#include <QTabWidget>
#include <initializer_list>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class Lamp;

// The ten user-facing pages of the device window (the tab control SSTab1) with every frame, field,
// label and bit control at its fixed array index, in the state the window has right after loading:
// fields "---", flow units "l/s", option groups and lists without selection, check boxes grey, lamps
// yellow. The widgets carry no behaviour; the window binds them to the value logic.
//
// The controls that hold values (fields, state labels, options, lists, check boxes, lamps) exist from the
// start, each on its page; a page's frames, captions, units and layout are made when the page is first
// shown (or asked for by page()), so a session that never shows a page never lays it out. Built at once:
// the first page and the pages that set the tab control's size (sizingPages()).
class DevicePages : public QTabWidget
{
    Q_OBJECT
public:
    static constexpr int PageCount = 10;
    static constexpr int FieldCount = 49;         // txtMyNVCP
    static constexpr int UnitLabelCount = 7;      // lblUnit
    static constexpr int AutomaticLabelCount = 7; // lblAutomatic
    static constexpr int DiOptionCount = 16;      // optDi1, optDi2
    static constexpr int ModeChangeCount = 5;     // comModeChange, mode labels
    static constexpr int AlarmTransCount = 5;     // chkAlarmTrans
    static constexpr int ObserveCount = 2;        // chkObserve
    static constexpr int StateCount = 4;          // lblState, shapeState

    enum Page {
        ActualValues,
        Setpoints,
        SpecialFunctions,
        Alarm,
        DiDo,
        Mode,
        Diagnostics,
        AiAo,
        Observe,
        Control
    };

    explicit DevicePages(QWidget *parent = nullptr);

    // The page captions in page order, as the window sets them when it loads.
    static QStringList pageCaptions();
    // The items of each mode change list and the captions of the DI options 0..4, in list order.
    static QStringList modeTexts();
    // The caption of DI option j (0..15).
    static QString diOptionCaption(int j);

    QTabWidget *SSTab1() { return this; }
    // The content of page `index`, built if it was not yet; each page sits in a scroll area of its own
    // (widget(index)), which scrolls where the window is smaller than the page.
    QWidget *page(int index) const;
    // Whether the page has its frames and layout yet.
    bool isBuilt(int index) const;
    // Builds every page not built yet.
    void buildAllPages() const;
    // The pages built at once besides the first: together they ask for the tab control's full size, so
    // building any other page later does not make the window grow.
    static QList<int> sizingPages();

    // The fields, state labels, lamps and mode labels back in the state after loading ("---", yellow,
    // the button face), as when no device has been shown. Captions, units and the bit controls (see
    // BitFieldBinding) are not touched.
    void showNoValues();

    QLineEdit *txtMyNVCP(int i) const { return m_txtMyNVCP.at(i); }
    QLabel *lblUnit(int i) const { return m_lblUnit.at(i); }
    QLabel *lblAutomatic(int i) const { return m_lblAutomatic.at(i); }
    // Every label that shows the flow unit: lblUnit(0..6), then lblAutomatic(2), (3), (5), (6).
    QList<QLabel *> flowUnitLabels() const;

    QRadioButton *optDi1(int j) const { return m_optDi1.at(j); }
    QRadioButton *optDi2(int j) const { return m_optDi2.at(j); }
    // The exclusive groups of the two inputs; the id of each option is its index j.
    QButtonGroup *groupDi1() const { return m_groupDi1; }
    QButtonGroup *groupDi2() const { return m_groupDi2; }

    QComboBox *comModeChange(int r) const { return m_comModeChange.at(r); }
    // The row label beside comModeChange(r): lblDay, lblReduced, lblEmergency, lblClose, lblOpen.
    QLabel *modeLabel(int r) const { return m_modeLabel.at(r); }
    QLabel *lblDay() const { return m_modeLabel.at(0); }
    QLabel *lblReduced() const { return m_modeLabel.at(1); }
    QLabel *lblEmergency() const { return m_modeLabel.at(2); }
    QLabel *lblClose() const { return m_modeLabel.at(3); }
    QLabel *lblOpen() const { return m_modeLabel.at(4); }
    QLabel *lblVmax() const { return m_lblVmax; }

    QCheckBox *chkAlarmTrans(int j) const { return m_chkAlarmTrans.at(j); }
    QCheckBox *chkObserve(int j) const { return m_chkObserve.at(j); }
    QCheckBox *chkAutomatic() const { return m_chkAutomatic; }
    QCheckBox *check_LockAO() const { return m_checkLockAO; }

    QLabel *lblState(int i) const { return m_lblState.at(i); }
    Lamp *shapeState(int i) const { return m_shapeState.at(i); }
    Lamp *shapeAlarm() const { return m_shapeAlarm; }

    // The frames of all pages, in page order and top to bottom within a page (every page built).
    QList<QGroupBox *> frames() const;

private:
    // The controls of the pages that have more than fields, on their page's content.
    void makeAlarmControls();
    void makeDiDoControls();
    void makeModeControls();
    void makeDiagnosticsControls();
    void makeObserveControls();
    void makeControlControls();

    // Lays out a page: its frames and the parts around the controls.
    void buildPage(int index);
    // The parts of each page, top to bottom.
    QList<QWidget *> buildActualValues();
    QList<QWidget *> buildSetpoints();
    QList<QWidget *> buildSpecialFunctions();
    QList<QWidget *> buildAlarm();
    QList<QWidget *> buildDiDo();
    QList<QWidget *> buildMode();
    QList<QWidget *> buildDiagnostics();
    QList<QWidget *> buildAiAo();
    QList<QWidget *> buildObserve();
    QList<QWidget *> buildControl();

    // Rows of caption, field and unit, from row `row` on; returns the row after the last.
    int addFieldRows(QGridLayout *grid, int row, std::initializer_list<int> fields);
    // The flow unit label of a flow field, a fixed unit label, or nullptr for a field without a unit.
    QWidget *unitLabelOf(int field);
    QGroupBox *frame(const QString &caption);
    QLabel *fixedLabel(const QString &text);

    QList<QLineEdit *> m_txtMyNVCP;
    QList<QLabel *> m_lblUnit;
    QList<QLabel *> m_lblAutomatic;
    QList<QRadioButton *> m_optDi1;
    QList<QRadioButton *> m_optDi2;
    QButtonGroup *m_groupDi1 = nullptr;
    QButtonGroup *m_groupDi2 = nullptr;
    QList<QComboBox *> m_comModeChange;
    QList<QLabel *> m_modeLabel;
    QLabel *m_lblVmax = nullptr;
    QList<QCheckBox *> m_chkAlarmTrans;
    QList<QCheckBox *> m_chkObserve;
    QCheckBox *m_chkAutomatic = nullptr;
    QCheckBox *m_checkLockAO = nullptr;
    QList<QLabel *> m_lblState;
    QList<Lamp *> m_shapeState;
    Lamp *m_shapeAlarm = nullptr;
    QList<QWidget *> m_content; // each page's content inside its scroll area
    QList<bool> m_built;
    QList<QList<QGroupBox *>> m_pageFrames;
    int m_building = -1; // the page whose frames are being made
};
