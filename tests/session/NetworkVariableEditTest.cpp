// Edits of input network variables on a live device: the edit hold keeps monitoring updates out of
// the edit, apply releases it, cancel puts back what the device last sent.
#include "SessionFixture.h"
#include "host/Session.h"
#include "platform/lns/simulation/SimulationEngine.h"
#include "window/ApplyCancel.h"
#include "window/DeviceWindowBinding.h"
#include "window/UnknownValueMark.h"
#include "window/fMain.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString kClose = QStringLiteral("0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0");

class NetworkVariableEditTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        startSession();
        window().show();
        sim().setInterval(1000000); // ticked by hand
    }

    lns::SimulationEngine &sim() { return server().simulation(); }
    void ticks(int count)
    {
        for (int tick = 0; tick < count; ++tick)
            sim().tick();
    }
    // The device's variable through a handle of its own, as another party writes it.
    lns::NetworkVariablePtr variable(const char *name)
    {
        return window().TheDevice->Interface()->NetworkVariables()->ItemByName(QLatin1String(name));
    }
    QLineEdit *field(int i) { return window().SSTab1()->txtMyNVCP(i); }
};

TEST_F(NetworkVariableEditTest, CancelOfAnUnappliedEditPutsBackWhatTheDeviceSent)
{
    variable("nviMode")->setValue(kClose);
    ticks(11); // includes a refresh of every value
    fMain &w = window();
    ASSERT_EQ(w.txtNvi(0)->text(), kClose);
    ASSERT_EQ(field(7)->text(), QStringLiteral("close"));

    w.txtNvi(0)->selectAll();
    QTest::keyClicks(w.txtNvi(0), QStringLiteral("1"));
    ASSERT_TRUE(w.binding().applyCancel().isMarked(0));
    w.cmdCancel()->click();
    EXPECT_EQ(w.txtNvi(0)->text(), kClose);
    EXPECT_EQ(field(7)->text(), QStringLiteral("close"));
    EXPECT_FALSE(ApplyCancel::showsMark(w.txtNvi(0)));
}

TEST_F(NetworkVariableEditTest, HeldEditIsNotOverwrittenAndApplyReleasesTheHold)
{
    ticks(1);
    fMain &w = window();
    w.txtNvi(2)->selectAll();
    QTest::keyClicks(w.txtNvi(2), QStringLiteral("40"));
    ASSERT_TRUE(w.binding().applyCancel().isMarked(2));
    const QString edit = w.txtNvi(2)->text();

    // Another party changes the variable; refreshes come and go, the edit stays.
    variable("nviSimultan_lev")->setValue(QStringLiteral("70"));
    ticks(21);
    EXPECT_EQ(w.txtNvi(2)->text(), edit);

    w.cmdApply()->click();
    EXPECT_TRUE(prompts.requests().isEmpty()) << prompts.requests().value(0).text.toStdString();
    EXPECT_TRUE(variable("nviSimultan_lev")->Value().startsWith(QStringLiteral("40")));

    // Released by the apply: the device's values reach the field again.
    variable("nviSimultan_lev")->setValue(QStringLiteral("55"));
    ticks(1);
    EXPECT_TRUE(w.txtNvi(2)->text().startsWith(QStringLiteral("55"))) << w.txtNvi(2)->text().toStdString();
    EXPECT_TRUE(field(39)->text().startsWith(QStringLiteral("55")));
}

TEST_F(NetworkVariableEditTest, AnInputLeftUnknownByAnUnansweredWriteIsKnownAgainWhenTheDeviceSendsIt)
{
    ticks(1);
    fMain &w = window();
    server().faults().arm(QStringLiteral("NetworkVariable.setValue"), 4243,
                          QStringLiteral("nviSimultan_lev: its value is unknown"), 1);
    w.txtNvi(2)->selectAll();
    QTest::keyClicks(w.txtNvi(2), QStringLiteral("40"));
    prompts.addAnswer(PromptAnswer::Ignore);
    w.cmdApply()->click();
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_TRUE(UnknownValueMark::shows(w.txtNvi(2)));
    EXPECT_TRUE(UnknownValueMark::shows(field(39)));
    EXPECT_TRUE(UnknownValueMark::toolTipOf(field(39)).contains(QStringLiteral("nviSimultan_lev")));

    // Monitoring brings the device's value: it is known again, whatever it is.
    ticks(21); // includes a refresh of every value
    EXPECT_FALSE(UnknownValueMark::shows(w.txtNvi(2)));
    EXPECT_FALSE(UnknownValueMark::shows(field(39)));
}

} // namespace
