// The whole field table, row by row, against the controls the window builds and binds: the page each
// field sits on, the caption of its row, the data point whose raw text fills it and how, and what an
// edit writes back. Every probe value carries its data point's index, so two fields bound to each
// other's data points, or two rows with swapped captions, fail here.
#include "WindowFixture.h"

#include "model/BitFieldSettings.h"
#include "model/FieldTable.h"
#include "window/LiveStatusView.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <string>
#include <vector>

namespace {

// How the field is filled.
enum class In {
    Copy,      // the raw CP or NVI text unchanged
    Flow,      // the raw CP text in l/s, shown in m³/h
    FirstPart, // the raw CP text before its blank
    ModeText,  // "nviMode" as a mode
    Priority,  // "nviMode_prio" as "LON" or "DI"
    OutCopy,   // an output variable's text unchanged (live status)
    OutFlow,   // an output variable's flow, shown in m³/h (live status)
    OutMode,   // an output variable's mode (live status)
    Tick,      // the window timer on the "Mode" page (digital inputs, Vmax key)
    Recommend, // the recommended limits on the "Control" page
};

// What an edit of the field writes.
enum class Out { None, Copy, Flow, PlusZero };

enum class Edit { Yes, No, WhileAutomaticOff };

struct Row
{
    int field;
    int page;
    const char *caption; // "" where the row's caption names another field (the recommend column)
    int dataPoint;       // NvCpTable index, -1 for none
    In in;
    Out out;
    Edit edit;
};

using P = DevicePages::Page;

// clang-format off
const Row kRows[] = {
    {0,  P::AiAo,             "U max",                                20, In::Copy,      Out::Copy,     Edit::Yes},
    {1,  P::AiAo,             "U min",                                21, In::Copy,      Out::Copy,     Edit::Yes},
    {2,  P::AiAo,             "Velocity max",                         22, In::Copy,      Out::Copy,     Edit::Yes},
    {3,  P::AiAo,             "Velocity min",                         23, In::Copy,      Out::Copy,     Edit::Yes},
    {4,  P::AiAo,             "max damper position",                  25, In::Copy,      Out::Copy,     Edit::Yes},
    {5,  P::AiAo,             "min damper position",                  26, In::Copy,      Out::Copy,     Edit::Yes},
    {6,  P::AiAo,             "C value",                              24, In::Copy,      Out::Copy,     Edit::Yes},
    {7,  P::Mode,             "LON",                                   0, In::ModeText,  Out::None,     Edit::No},
    {8,  P::Mode,             "DI 1",                                 16, In::Tick,      Out::None,     Edit::No},
    {9,  P::Mode,             "DI 2",                                 17, In::Tick,      Out::None,     Edit::No},
    {10, P::Mode,             "Priority (digital input / LON)",        1, In::Priority,  Out::None,     Edit::No},
    {11, P::Mode,             "Mode feedback",                         3, In::OutMode,   Out::None,     Edit::No},
    {12, P::Mode,             "Mode actual",                           4, In::OutMode,   Out::None,     Edit::No},
    {13, P::Alarm,            "acoustic alarm time :",                28, In::Copy,      Out::Copy,     Edit::Yes},
    {14, P::Alarm,            "alarm delay :",                        29, In::Copy,      Out::Copy,     Edit::Yes},
    {15, P::Observe,          "control volume flow tolerance :",      31, In::FirstPart, Out::PlusZero, Edit::Yes},
    {16, P::Observe,          "volume flow transmission tolerance :", 34, In::FirstPart, Out::PlusZero, Edit::Yes},
    {17, P::Observe,          "observe velocity threshold :",         32, In::Copy,      Out::Copy,     Edit::Yes},
    {18, P::Observe,          "velocity tolerance :",                 33, In::Copy,      Out::Copy,     Edit::Yes},
    {19, P::Control,          "limit open :",                         36, In::Flow,      Out::Flow,     Edit::WhileAutomaticOff},
    {20, P::Control,          "limit close :",                        37, In::Flow,      Out::Flow,     Edit::WhileAutomaticOff},
    {21, P::Control,          "",                                     -1, In::Recommend, Out::None,     Edit::No},
    {22, P::Control,          "",                                     -1, In::Recommend, Out::None,     Edit::No},
    {23, P::Control,          "step open fast :",                     38, In::Copy,      Out::Copy,     Edit::Yes},
    {24, P::Control,          "step close fast :",                    39, In::Copy,      Out::Copy,     Edit::Yes},
    {25, P::Control,          "step open slow :",                     40, In::Copy,      Out::Copy,     Edit::Yes},
    {26, P::Control,          "step close slow :",                    41, In::Copy,      Out::Copy,     Edit::Yes},
    {27, P::Control,          "time loop :",                          42, In::Copy,      Out::Copy,     Edit::No},
    {28, P::Control,          "time open :",                          43, In::Copy,      Out::Copy,     Edit::Yes},
    {29, P::Control,          "time close :",                         44, In::Copy,      Out::Copy,     Edit::Yes},
    {30, P::Diagnostics,      "voltage AI :",                          6, In::OutCopy,   Out::None,     Edit::No},
    {31, P::Diagnostics,      "voltage AO :",                          7, In::OutCopy,   Out::None,     Edit::No},
    {32, P::Diagnostics,      "voltage MDT :",                         8, In::OutCopy,   Out::None,     Edit::No},
    {33, P::Diagnostics,      "offset MDT :",                          9, In::OutCopy,   Out::None,     Edit::No},
    {34, P::Diagnostics,      "version :",                            52, In::Copy,      Out::None,     Edit::No},
    {35, P::ActualValues,     "actual volume flow :",                 11, In::OutFlow,   Out::None,     Edit::No},
    {36, P::ActualValues,     "volume flow setpoint :",               12, In::OutFlow,   Out::None,     Edit::No},
    {37, P::ActualValues,     "actual face velocity :",               14, In::OutCopy,   Out::None,     Edit::No},
    {38, P::ActualValues,     "face velocity setpoint :",             15, In::OutCopy,   Out::None,     Edit::No},
    {39, P::ActualValues,     "simultaneity level :",                  2, In::Copy,      Out::None,     Edit::No},
    {40, P::ActualValues,     "simultaneity volume flow setpoint :",  13, In::OutFlow,   Out::None,     Edit::No},
    {41, P::Setpoints,        "volume flow min :",                    47, In::Flow,      Out::Flow,     Edit::Yes},
    {42, P::Setpoints,        "volume flow max :",                    46, In::Flow,      Out::Flow,     Edit::Yes},
    {43, P::Setpoints,        "volume flow reduced operation :",      48, In::Flow,      Out::Flow,     Edit::Yes},
    {44, P::Setpoints,        "volume flow emergency operation :",    49, In::Flow,      Out::Flow,     Edit::Yes},
    {45, P::Setpoints,        "face velocity :",                      45, In::Copy,      Out::Copy,     Edit::Yes},
    {46, P::SpecialFunctions, "Vmax button reset time :",             50, In::Copy,      Out::Copy,     Edit::Yes},
    {47, P::SpecialFunctions, "motion detector alarm delay :",        51, In::Copy,      Out::Copy,     Edit::Yes},
    {48, P::Mode,             "Vmax Key",                             -1, In::Tick,      Out::None,     Edit::No},
};
// clang-format on

const QString kCloseLeft = QStringLiteral("0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0");
const QString kOpenRight = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0");
const QString kDiClose = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0"); // option 3
const QString kDiOpen = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0");  // option 4
// nvoState: both digital inputs active and the Vmax key pressed (item 5).
const QString kStateDiAndVmax = QStringLiteral("1,1,0,0,1,0,0,0,0,0,0,0,0,0,0,0");

// The raw text a probe of data point dp puts into its raw field, for the way the field reads it.
QString rawProbe(const Row &r)
{
    switch (r.in) {
    case In::Copy:
    case In::OutCopy:
        return QStringLiteral("v%1").arg(r.dataPoint);
    case In::Flow:
    case In::OutFlow:
        return QString::number(r.dataPoint * 10); // l/s
    case In::FirstPart:
        return QStringLiteral("%1 0").arg(r.dataPoint);
    case In::ModeText:
        return kCloseLeft;
    case In::Priority:
        return QStringLiteral("100.0 1");
    case In::OutMode:
        return r.dataPoint == 3 ? kCloseLeft : kOpenRight;
    case In::Tick:
    case In::Recommend:
        break;
    }
    return QString();
}

// What the field shows for the probe.
QString shownProbe(const Row &r)
{
    switch (r.in) {
    case In::Copy:
    case In::OutCopy:
        return QStringLiteral("v%1").arg(r.dataPoint);
    case In::Flow:
    case In::OutFlow:
        return QString::number(qRound(r.dataPoint * 10 * 3.6)); // m³/h; no half values occur
    case In::FirstPart:
        return QString::number(r.dataPoint);
    case In::ModeText:
        return QStringLiteral("close");
    case In::Priority:
        return QStringLiteral("LON");
    case In::OutMode:
        return r.dataPoint == 3 ? QStringLiteral("close") : QStringLiteral("open");
    case In::Tick:
        return r.field == 8   ? QStringLiteral("close")
               : r.field == 9 ? QStringLiteral("open")
                              : QStringLiteral("emergency operation");
    case In::Recommend:
        // 2 × (31 % of "volume flow max :" (460 l/s = 1656 m³/h) + 4 l/s (14 m³/h)), rounded down.
        return QStringLiteral("1054");
    }
    return QString();
}

class FieldTablePinTest : public WindowFixture
{
protected:
    void SetUp() override { bind(1); } // m³/h: flows differ from plain copies

    QLineEdit *rawOf(int index) const
    {
        if (index < NvCpTable::FirstNvo)
            return raw.nvi.at(index);
        if (index < NvCpTable::FirstCp)
            return raw.nvo.at(index - NvCpTable::FirstNvo);
        return raw.cp.at(index - NvCpTable::FirstCp);
    }

    int pageOf(const QWidget *widget) const
    {
        for (int page = 0; page < pages->count(); ++page) {
            if (pages->widget(page)->isAncestorOf(widget))
                return page;
        }
        return -1;
    }

    // The caption of the field's row: the label whose buddy the field is.
    QString captionOf(const QLineEdit *field) const
    {
        for (const QLabel *label : pages->findChildren<QLabel *>()) {
            if (label->buddy() == field)
                return label->text();
        }
        return QString();
    }

    std::vector<std::string> rawTexts() const
    {
        std::vector<std::string> texts;
        for (int index = 0; index < NvCpTable::Count; ++index)
            texts.push_back(rawOf(index)->text().toStdString());
        return texts;
    }
};

} // namespace

TEST_F(FieldTablePinTest, EveryRowOfTheFieldTable)
{
    ASSERT_EQ(std::size(kRows), size_t(DevicePages::FieldCount));

    // Raw texts as the initial read and monitoring deliver them, before the window goes live.
    for (const Row &r : kRows) {
        if (r.dataPoint >= 0 && r.in != In::Tick)
            rawOf(r.dataPoint)->setText(rawProbe(r));
    }
    cp(BitFieldSettings::ConfigDi1)->setText(kDiClose);
    cp(BitFieldSettings::ConfigDi2)->setText(kDiOpen);
    cp(BitFieldSettings::ConfigControl)->setText(QStringLiteral("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
    nvo(2)->setText(kStateDiAndVmax);
    pages->setCurrentIndex(P::Mode);
    binding->liveStatus().Timer1_Timer();
    pages->setCurrentIndex(P::Control); // refreshes the recommended limits

    for (const Row &r : kRows) {
        SCOPED_TRACE(r.field);
        QLineEdit *field = pages->txtMyNVCP(r.field);
        EXPECT_EQ(pageOf(field), r.page);
        EXPECT_EQ(captionOf(field).toStdString(), r.caption);
        EXPECT_EQ(field->text().toStdString(), shownProbe(r).toStdString());
        EXPECT_EQ(FieldTable::spec(r.field).page, r.page);
        EXPECT_EQ(FieldTable::spec(r.field).dataPoint, r.dataPoint);
        const bool editable = field->isEnabled() && !field->isReadOnly();
        EXPECT_EQ(editable, r.edit == Edit::Yes);
    }

    // Switching automatic device calculation off opens the limits to the user.
    pages->chkAutomatic()->click();
    for (const Row &r : kRows) {
        if (r.edit == Edit::WhileAutomaticOff) {
            EXPECT_TRUE(pages->txtMyNVCP(r.field)->isEnabled()) << r.field;
        }
    }

    // Edits of the live window write their data point's raw field, and only that one.
    goLive();
    for (const Row &r : kRows) {
        SCOPED_TRACE(r.field);
        std::vector<std::string> expected = rawTexts();
        QString typed = QStringLiteral("w%1").arg(r.field);
        switch (r.out) {
        case Out::None:
            break;
        case Out::Copy:
            expected[size_t(r.dataPoint)] = typed.toStdString();
            break;
        case Out::Flow:
            typed = QString::number(r.field * 36); // m³/h, r.field * 10 l/s
            expected[size_t(r.dataPoint)] = std::to_string(r.field * 10);
            break;
        case Out::PlusZero:
            typed = QString::number(r.field);
            expected[size_t(r.dataPoint)] = typed.toStdString() + " 0";
            break;
        }
        pages->txtMyNVCP(r.field)->setText(typed);
        EXPECT_EQ(rawTexts(), expected);
    }
}
