// Renders the device window offscreen with a live-looking set of values, one picture per page and one
// of the raw page, into ZX_SCREENSHOT_DIR when it is set, else into the build folder: a test run checks
// that every page renders and changes no file. (The pictures of the README come from the demo itself.)
#include "WindowFixture.h"

#include "window/DevicePages.h"
#include "window/DeviceWindowBinding.h"
#include "window/LiveStatusView.h"
#include "window/fMain.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

TEST(WindowScreenshots, EveryPageRendersWithLiveValues)
{
    QString folder = qEnvironmentVariable("ZX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = QStringLiteral(ZX_SCREENSHOT_DEFAULT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));

    fMain window;
    NvCpTable table;
    table.init(window.rawFields());
    const QStringList cps = typicalCpTexts();
    for (int position = 0; position < cps.size(); ++position)
        window.txtCp(position)->setText(cps.at(position));
    window.txtNvi(0)->setText(QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1"));
    window.txtNvi(1)->setText(QStringLiteral("0.0 0"));
    window.txtNvi(2)->setText(QStringLiteral("100"));
    const QStringList outputs{QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1"),
                              QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1"),
                              QStringLiteral("1,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0"),
                              QStringLiteral("5.23"),
                              QStringLiteral("4.10"),
                              QStringLiteral("2.02"),
                              QStringLiteral("0.51"),
                              QStringLiteral("0.0 0"),
                              QStringLiteral("297"),
                              QStringLiteral("300"),
                              QStringLiteral("300"),
                              QStringLiteral("0.496"),
                              QStringLiteral("0.500")};
    for (int output = 0; output < outputs.size(); ++output)
        window.txtNvo(output)->setText(outputs.at(output));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    for (int page = 0; page < DevicePages::PageCount; ++page) {
        window.SSTab1()->setCurrentIndex(page);
        window.binding().liveStatus().Timer1_Timer(); // the Mode page shows its indication at once
        QCoreApplication::processEvents();
        // A palette of few colours keeps the pictures small.
        const QImage picture =
            window.grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        const QString file = folder + QStringLiteral("/page-%1.png").arg(page);
        ASSERT_TRUE(picture.save(file, "PNG", 0)) << file.toStdString();
    }

    // The raw page behind "show all", with the values that came while it was hidden.
    window.cmdToggleTabs()->click();
    QCoreApplication::processEvents();
    const QImage raw = window.grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const QString file = folder + QStringLiteral("/raw-page.png");
    ASSERT_TRUE(raw.save(file, "PNG", 0)) << file.toStdString();
}
