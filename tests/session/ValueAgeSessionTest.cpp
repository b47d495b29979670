// Values that show their age: a monitored device whose answers stop turns the fields its variables feed
// old (greyed, the age in the tooltip) within twice the monitor's period, and fresh again when its
// answers come back.
#include "SessionFixture.h"
#include "host/DeviceSession.h"
#include "model/ValueAge.h"
#include "platform/lns/simulation/SimulationEngine.h"
#include "tests/support/WaitFor.h"
#include "window/DevicePages.h"
#include "window/DeviceWindowBinding.h"
#include "window/ValueAgeView.h"
#include "window/fMain.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <algorithm>

namespace {

constexpr int NviMode = 0;  // NvCpTable indices
constexpr int NvoVact = 11; // volume flow actual, shown on the first page
constexpr int TickMs = 100;
constexpr int RefreshTicks = 3;
constexpr int PeriodMs = TickMs * RefreshTicks;

class ValueAgeSessionTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        startSession();
        window().show();
        server().simulation().setInterval(TickMs);
        server().simulation().setRefreshTicks(RefreshTicks);
        // Monitoring again, so it starts with the period set above.
        ASSERT_TRUE(session().SetMonitoring(true));
    }
    ValueAgeView &ages() { return window().binding().valueAges(); }
    QLineEdit *field(int i) { return window().SSTab1()->txtMyNVCP(i); }
};

TEST_F(ValueAgeSessionTest, FieldsTurnOldWhenTheDeviceStopsAnsweringAndFreshWhenItAnswersAgain)
{
    ASSERT_EQ(ages().periodMs(), PeriodMs) << "the monitor's refresh: every value at least this often";
    // Answering: nothing gets old, however long it runs, as each value comes at least every refresh.
    // nviMode does not change, so it comes only with the refreshes: three of them outlast the bound.
    QSignalSpy updates(&server(), &lns::ObjectServer::OnNvUpdate);
    const auto refreshesOfNviMode = [&] {
        return std::count_if(updates.cbegin(), updates.cend(),
                             [](const QList<QVariant> &event) { return event.at(0).toInt() == NviMode + 1; });
    };
    ZX_TRY_VERIFY(refreshesOfNviMode() >= ValueAge::OldAfterPeriods + 1, 20 * PeriodMs);
    ages().check();
    for (int index = 0; index < NvCpTable::NvCount; ++index)
        EXPECT_FALSE(ages().isOld(index)) << index;

    // The device stops answering: every update fails from now on.
    server().faults().arm(QStringLiteral("NetworkVariable.Update"), 4241, QStringLiteral("no answer"));
    // Old within twice the period, plus the once-a-second look at the ages (and room for a busy machine).
    ZX_TRY_VERIFY(ages().isOld(NviMode) && ages().isOld(NvoVact),
                  ValueAge::OldAfterPeriods * PeriodMs + 1000 + 3000);

    fMain &w = window();
    EXPECT_TRUE(ValueAgeView::showsOld(w.txtNvi(0)));
    EXPECT_TRUE(ValueAgeView::showsOld(w.txtNvo(NvoVact - NvCpTable::FirstNvo)));
    EXPECT_TRUE(ValueAgeView::showsOld(field(7))) << "the field nviMode feeds";
    const QString tip = ValueAgeView::toolTipOf(field(7));
    EXPECT_TRUE(tip.contains(QStringLiteral("last received "))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral(" s ago"))) << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(field(7)->toolTip())) << "the field's own tooltip follows";

    // Answers come back: fresh at the next refresh, without waiting for the once-a-second look.
    server().faults().clear();
    ZX_TRY_VERIFY(!ages().isOld(NviMode) && !ages().isOld(NvoVact), PeriodMs + 2000);
    EXPECT_FALSE(ValueAgeView::showsOld(field(7)));
    EXPECT_FALSE(ValueAgeView::showsOld(w.txtNvi(0)));
    EXPECT_EQ(ValueAgeView::toolTipOf(field(7)), field(7)->toolTip());
}

TEST_F(ValueAgeSessionTest, NothingIsOldOnceMonitoringEnds)
{
    server().faults().arm(QStringLiteral("NetworkVariable.Update"), 4241, QStringLiteral("no answer"));
    ZX_TRY_VERIFY(ages().isOld(NvoVact), ValueAge::OldAfterPeriods * PeriodMs + 3000);
    ASSERT_FALSE(session().SetMonitoring(false));
    EXPECT_FALSE(ages().isOld(NvoVact));
    EXPECT_FALSE(ValueAgeView::showsOld(window().txtNvo(NvoVact - NvCpTable::FirstNvo)));
}

} // namespace
