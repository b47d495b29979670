// The whole field table, row by row, against the controls the window builds and binds: the page each
// field sits on, the caption of its row, the data point whose raw text fills it and how, and what an
// edit writes back. Every probe value carries its data point's index, so two fields bound to each
// other's data points, or two rows with swapped captions, fail here.
#include "WindowFixture.h"

#include "model/BitFieldSettings.h"
#include "model/FieldTable.h"
#include "model/FieldTip.h"
#include "platform/catalog/ResourceSet.h"
#include "tests/support/TempLnsRoot.h"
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

    // The caption of the field's row: the label whose buddy the field is (made with its page).
    QString captionOf(const QLineEdit *field) const
    {
        pages->buildAllPages();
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

namespace {
// The last line of each field's tooltip with the controller's resource set and flows in m³/h: the
// allowed range of the data point's type in the unit shown, or the words the field shows.
const QString kModes =
    QStringLiteral("values: day operation, reduced operation, emergency operation, close, open, ---");
const std::pair<int, QString> kTipEnds[] = {
    {0, QStringLiteral("allowed range: from 0.00 to 10.00 V")},
    {1, QStringLiteral("allowed range: from 0.00 to 10.00 V")},
    {2, QStringLiteral("allowed range: from 0.000 to 2.000 m/s")},
    {3, QStringLiteral("allowed range: from 0.000 to 2.000 m/s")},
    {4, QStringLiteral("allowed range: from 0 to 255")},
    {5, QStringLiteral("allowed range: from 0 to 255")},
    {6, QStringLiteral("allowed range: from 0.00 to 500.00")},
    {7, kModes},
    {8, kModes},
    {9, kModes},
    {10, QStringLiteral("values: LON, DI")},
    {11, kModes},
    {12, kModes},
    {13, QStringLiteral("allowed range: from 0 to 3600 s")},
    {14, QStringLiteral("allowed range: from 0 to 600 s")},
    {15, QStringLiteral("allowed range: from 0 to 100 %")},
    {16, QStringLiteral("allowed range: from 0 to 255 l/s")},
    {17, QStringLiteral("allowed range: from 0.000 to 2.000 m/s")},
    {18, QStringLiteral("allowed range: from 0 to 100 m/s")},
    {19, QStringLiteral("allowed range: from 0 to 7200 m\u00B3/h")},
    {20, QStringLiteral("allowed range: from 0 to 7200 m\u00B3/h")},
    {21, QStringLiteral("unit: m\u00B3/h")},
    {22, QStringLiteral("unit: m\u00B3/h")},
    {23, QStringLiteral("allowed range: from 0 to 255")},
    {24, QStringLiteral("allowed range: from 0 to 255")},
    {25, QStringLiteral("allowed range: from 0 to 255")},
    {26, QStringLiteral("allowed range: from 0 to 255")},
    {27, QStringLiteral("allowed range: from 0.1 to 60.0 s")},
    {28, QStringLiteral("allowed range: from 0.0 to 600.0 s")},
    {29, QStringLiteral("allowed range: from 0.0 to 600.0 s")},
    {30, QStringLiteral("allowed range: from 0.00 to 10.00 V")},
    {31, QStringLiteral("allowed range: from 0.00 to 10.00 V")},
    {32, QStringLiteral("allowed range: from 0.00 to 10.00 V")},
    {33, QStringLiteral("allowed range: from -10.00 to 10.00 V")},
    {34, QStringLiteral("allowed range: from 0.00 to 655.35")},
    {35, QStringLiteral("allowed range: from 0 to 235922 m\u00B3/h")},
    {36, QStringLiteral("allowed range: from 0 to 235922 m\u00B3/h")},
    {37, QStringLiteral("allowed range: from 0.000 to 65.535 m/s")},
    {38, QStringLiteral("allowed range: from 0.000 to 65.535 m/s")},
    {39, QStringLiteral("allowed range: from 0 to 100 %")},
    {40, QStringLiteral("allowed range: from 0 to 235922 m\u00B3/h")},
    {41, QStringLiteral("allowed range: from 0 to 7200 m\u00B3/h")},
    {42, QStringLiteral("allowed range: from 0 to 7200 m\u00B3/h")},
    {43, QStringLiteral("allowed range: from 0 to 7200 m\u00B3/h")},
    {44, QStringLiteral("allowed range: from 0 to 7200 m\u00B3/h")},
    {45, QStringLiteral("allowed range: from 0.000 to 2.000 m/s")},
    {46, QStringLiteral("allowed range: from 0 to 1440 min")},
    {47, QStringLiteral("allowed range: from 0 to 3600 min")},
    {48, QStringLiteral("values: emergency operation, ---")},
};
} // namespace

TEST_F(FieldTablePinTest, EveryFieldExplainsItselfFromTheResourceSet)
{
    ASSERT_EQ(std::size(kTipEnds), size_t(DevicePages::FieldCount));
    const ResourceSet deviceTypes =
        ResourceSet::load(TempLnsRoot::sourceDir() +
                          QStringLiteral("/resources/types/User/Vorivovi Kelm GmbH/Vorivovi Kelm GmbH"));
    binding->showFieldTips(&deviceTypes);
    for (const Row &r : kRows) {
        SCOPED_TRACE(r.field);
        const QStringList lines = pages->txtMyNVCP(r.field)->toolTip().split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 3);
        // The caption the page shows, the data point behind the field, the range or words at the end.
        EXPECT_EQ(lines.first().toStdString(),
                  r.caption[0] ? std::string(r.caption) : FieldTable::caption(r.field).toStdString());
        if (r.dataPoint >= 0) {
            const QString inputState = r.field == 8 || r.field == 9
                                           ? QStringLiteral(", nvoState item %1").arg(r.field - 7)
                                           : QString();
            EXPECT_EQ(lines.at(1), QStringLiteral("data point: ") + table[r.dataPoint].name + inputState);
        }
        EXPECT_EQ(lines.last(), kTipEnds[r.field].second);
        const QString unit = FieldTable::unit(r.field, 1);
        EXPECT_EQ(lines.contains(QStringLiteral("unit: ") + unit), !unit.isEmpty());
    }
    // Without the resource set the device's own types have no range; the standard ones keep theirs.
    binding->showFieldTips(nullptr);
    EXPECT_FALSE(pages->txtMyNVCP(42)->toolTip().contains(QStringLiteral("allowed range")));
    EXPECT_TRUE(pages->txtMyNVCP(35)->toolTip().endsWith(QStringLiteral("from 0 to 235922 m\u00B3/h")));
}
