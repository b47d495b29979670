#include "WindowFixture.h"

#include "model/BitFieldSettings.h"
#include "platform/ui/EventLog.h"

#include <QLineEdit>
#include <QVBoxLayout>

WindowFixture::WindowFixture()
{
    PromptService::install(&prompts);
    auto *column = new QVBoxLayout(&window);
    pages = new DevicePages(&window);
    column->addWidget(pages);
    for (int index = 0; index < NvCpTable::Count; ++index) {
        auto *field = new QLineEdit(table[index].name + QLatin1Char(':'), &window);
        field->hide();
        if (index < NvCpTable::FirstNvo)
            raw.nvi.append(field);
        else if (index < NvCpTable::FirstCp)
            raw.nvo.append(field);
        else
            raw.cp.append(field);
    }
    table.init(raw);
    cmdApply = new QPushButton(QStringLiteral("&Apply"), &window);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), &window);
    for (int i = 0; i < 4; ++i)
        cmdSave.append(new QPushButton(QStringLiteral("Save"), &window));
    lstErrors = new QListWidget(&window);
    echLog = new EventLog(&window);
    column->addWidget(cmdApply);
    column->addWidget(cmdCancel);
    timer.setInterval(500);
}

WindowFixture::~WindowFixture()
{
    binding.reset();
    PromptService::install(nullptr);
}

void WindowFixture::bind(qint16 flowUnit)
{
    state.FlowUnit = flowUnit;
    DeviceWindowControls controls;
    controls.window = &window;
    controls.pages = pages;
    controls.raw = raw;
    controls.cmdApply = cmdApply;
    controls.cmdCancel = cmdCancel;
    controls.cmdSave = cmdSave;
    controls.lst_Errors = lstErrors;
    controls.EchLog = echLog;
    controls.Timer1 = &timer;
    binding = std::make_unique<DeviceWindowBinding>(controls, state, table);
    binding->loadPages();
}

void WindowFixture::readCp(int position, const QString &text)
{
    cp(position)->setText(text);
    table[NvCpTable::indexOfCp(position)].lastValue = text;
}

QStringList typicalCpTexts()
{
    // Groups 1..3 clear; each row r (group 8 - r) keeps its own mode: day stays day, and so on.
    QStringList groups;
    for (int g = 1; g <= 8; ++g)
        groups.append(g < 4 ? QStringLiteral("0,0,0,0,0,0,0,0") : BitFieldSettings::modeChangePattern(8 - g));
    return {
        QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1"), // 0 UCPTconfigDI1: day operation
        QStringLiteral("0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0"), // 1 UCPTconfigDI2: sash window contact
        QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"), // 2 UCPTconfigDO
        groups.join(QLatin1Char(',')),                     // 3 UCPTmodeChange
        QStringLiteral("10.00"),                           // 4 UCPTvoltMax
        QStringLiteral("0.00"),                            // 5 UCPTvoltMin
        QStringLiteral("1.000"),                           // 6 UCPTvelocMax
        QStringLiteral("0.000"),                           // 7 UCPTvelocMin
        QStringLiteral("2.5"),                             // 8 UCPTcOnboard
        QStringLiteral("230"),                             // 9 UCPTactuatorMax
        QStringLiteral("0"),                               // 10 UCPTactuatorMin
        QStringLiteral("1,1,0,0,1,0,0,0,0,0,0,0,0,0,0,0"), // 11 UCPTconfigAlarm
        QStringLiteral("30"),                              // 12 UCPTalarmTime
        QStringLiteral("20"),                              // 13 UCPTalarmDelayV
        QStringLiteral("1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0"), // 14 UCPTconfigObserve
        QStringLiteral("5 0"),                             // 15 UCPTvTol
        QStringLiteral("0.300"),                           // 16 UCPTvelocLimit
        QStringLiteral("0.050"),                           // 17 UCPTvelocTol
        QStringLiteral("10 0"),                            // 18 UCPTvOutTol
        QStringLiteral("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"), // 19 UCPTconfigControl: automatic
        QStringLiteral("38"),                              // 20 UCPTlimitOpen
        QStringLiteral("38"),                              // 21 UCPTlimitClose
        QStringLiteral("10"),                              // 22 UCPTstepOF
        QStringLiteral("10"),                              // 23 UCPTstepCF
        QStringLiteral("2"),                               // 24 UCPTstepOS
        QStringLiteral("2"),                               // 25 UCPTstepCS
        QStringLiteral("1"),                               // 26 UCPTtimeLoop
        QStringLiteral("5"),                               // 27 UCPTtimeOpen
        QStringLiteral("5"),                               // 28 UCPTtimeClose
        QStringLiteral("0.50"),                            // 29 UCPTsetVeloc
        QStringLiteral("300"),                             // 30 UCPTsetVmax
        QStringLiteral("100"),                             // 31 UCPTsetVmin
        QStringLiteral("150"),                             // 32 UCPTsetVreduced
        QStringLiteral("350"),                             // 33 UCPTsetVemerg
        QStringLiteral("15"),                              // 34 UCPTvEmergResTm
        QStringLiteral("10"),                              // 35 UCPTmotionDelay
        QStringLiteral("1.04"),                            // 36 UCPTversion
    };
}

void WindowFixture::readTypicalDevice()
{
    const QStringList texts = typicalCpTexts();
    for (int position = 0; position < texts.size(); ++position)
        readCp(position, texts.at(position));
}

QStringList WindowFixture::promptTitles() const
{
    QStringList titles;
    for (const PromptRequest &request : prompts.requests())
        titles.append(request.title);
    return titles;
}
