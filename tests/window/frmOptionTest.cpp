// The options window: the unit in force is selected, each unit and button with its Alt key; OK tells the user
// to restart and stores the choice; Cancel and Escape store nothing.
#include "window/frmOption.h"
#include "platform/profile/ProfileFile.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tests/support/AltKeys.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

class frmOptionTest : public ::testing::Test
{
protected:
    frmOptionTest() { PromptService::install(&prompts); }
    ~frmOptionTest() override { PromptService::install(nullptr); }
    QString storedUnit() const
    {
        return ProfileFile::readString(ini, QStringLiteral("main"), QStringLiteral("unit"),
                                       QStringLiteral("none"));
    }

    ScriptedPrompts prompts;
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("zx01.ini"));
};

TEST_F(frmOptionTest, LayoutAndSelectionOfTheUnitInForce)
{
    const struct
    {
        qint16 unit;
        int selected;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {7, 0}, {-1, 0}};
    for (const auto &c : cases) {
        frmOption options(c.unit, ini);
        EXPECT_EQ(options.windowTitle(), QStringLiteral("Options"));
        EXPECT_EQ(options.optUnits(1)->text(), QStringLiteral("&m³/h"));
        EXPECT_EQ(options.cmdApply()->text(), QStringLiteral("&OK"));
        EXPECT_EQ(options.cmdCancel()->text(), QStringLiteral("&Cancel"));
        // Every unit and button has its own Alt key.
        const AltKeys keys = AltKeys::of(options);
        EXPECT_TRUE(keys.without.isEmpty()) << keys.without.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(keys.twice.isEmpty()) << keys.twice.join(QStringLiteral(" | ")).toStdString();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(options.optUnits(i)->isChecked(), i == c.selected) << c.unit << " " << i;
        EXPECT_FALSE(options.windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(options.windowFlags() & Qt::WindowMinimizeButtonHint);
    }
}

TEST_F(frmOptionTest, OkTellsToRestartThenStoresTheChoice)
{
    frmOption options(0, ini);
    options.optUnits(1)->click();
    options.cmdApply()->click();
    ASSERT_EQ(prompts.requests().size(), 1);
    const PromptRequest &told = prompts.requests().first();
    EXPECT_EQ(told.text, QStringLiteral("Please restart the Plugin, to assume the changes."));
    EXPECT_EQ(told.title, QStringLiteral("info"));
    EXPECT_EQ(told.icon, PromptIcon::Information);
    EXPECT_EQ(storedUnit(), QStringLiteral("1"));
    EXPECT_EQ(options.result(), QDialog::Accepted);

    frmOption again(1, ini);
    again.cmdApply()->click();
    EXPECT_EQ(prompts.requests().size(), 2) << "the message comes also when nothing changed";
    EXPECT_EQ(storedUnit(), QStringLiteral("1"));
}

TEST_F(frmOptionTest, CancelAndEscapeStoreNothing)
{
    frmOption options(0, ini);
    options.optUnits(2)->click();
    options.cmdCancel()->click();
    EXPECT_EQ(storedUnit(), QStringLiteral("none"));

    frmOption escaped(0, ini);
    escaped.show();
    escaped.optUnits(2)->click();
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_FALSE(escaped.isVisible());
    EXPECT_EQ(storedUnit(), QStringLiteral("none"));
    EXPECT_TRUE(prompts.requests().isEmpty());
}

// A choice that cannot be stored is told with the reason, never as saved: the window stays open for
// another try or Cancel. A folder that is a file, a missing folder (root writes a read-only one).
TEST_F(frmOptionTest, AUnitThatCannotBeStoredIsToldWithItsReasonNotAsSaved)
{
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString cases[] = {blocker.fileName() + QStringLiteral("/zx01.ini"),
                             dir.filePath(QStringLiteral("missing/zx01.ini"))};
    for (const QString &target : cases) {
        SCOPED_TRACE(qPrintable(target));
        prompts.clear();
        frmOption options(0, target);
        options.show();
        options.optUnits(1)->click();
        options.cmdApply()->click();
        ASSERT_EQ(prompts.requests().size(), 1);
        const PromptRequest &told = prompts.requests().first();
        EXPECT_TRUE(told.text.startsWith(QStringLiteral("The unit of volume flow was not saved: ") + target))
            << qPrintable(told.text);
        EXPECT_EQ(told.icon, PromptIcon::Error);
        EXPECT_TRUE(options.isVisible());
        EXPECT_NE(options.result(), QDialog::Accepted);
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

// The technician's name a commissioning report is made out for: shown as stored, stored with OK (trimmed;
// an emptied field clears it), kept by Cancel.
TEST_F(frmOptionTest, TheTechniciansNameIsShownAndStoredWithOk)
{
    const auto storedName = [this] {
        return ProfileFile::readString(ini, QStringLiteral("main"), QStringLiteral("technician"),
                                       QStringLiteral("none"));
    };
    frmOption first(0, ini);
    EXPECT_TRUE(first.txtTechnician()->text().isEmpty());
    first.txtTechnician()->setText(QStringLiteral("  Ada Brennholz "));
    first.cmdApply()->click();
    EXPECT_EQ(storedName(), QStringLiteral("Ada Brennholz"));
    EXPECT_EQ(storedUnit(), QStringLiteral("0"));

    frmOption cancelled(0, ini);
    EXPECT_EQ(cancelled.txtTechnician()->text(), QStringLiteral("Ada Brennholz"));
    cancelled.txtTechnician()->setText(QStringLiteral("Someone Else"));
    cancelled.cmdCancel()->click();
    EXPECT_EQ(storedName(), QStringLiteral("Ada Brennholz"));

    frmOption cleared(0, ini);
    cleared.txtTechnician()->clear();
    cleared.cmdApply()->click();
    EXPECT_EQ(storedName(), QString());
}
