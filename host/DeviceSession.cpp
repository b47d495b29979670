#include "DeviceSession.h"

#include "CommandDispatch.h"
#include "ResourceFiles.h"
#include "Session.h"
#include "StepErrorPrompt.h"
#include "model/DataPointCaption.h"
#include "platform/catalog/ProfileScopes.h"
#include "platform/catalog/ResourceCatalog.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/registry/CRegistry.h"
#include "platform/ui/EventLog.h"
#include "platform/ui/ExclusiveWork.h"
#include "platform/ui/Hourglass.h"
#include "tools/DeviceStateText.h"
#include "window/ApplyCancel.h"
#include "window/DeviceWindowBinding.h"
#include "window/FieldBinding.h"
#include "window/SiteServerWaitIndicator.h"
#include "window/ValueAgeView.h"
#include "window/fMain.h"
#include "window/fProgress.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

namespace {
using Outcome = StepErrorPrompt::Outcome;

const QString kManufacturer = QStringLiteral("Rede. Kelm GmbH");

void closeProgress()
{
    fProgress::closeWindow();
}
} // namespace

DeviceSession::DeviceSession(fMain &window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("DeviceSession"));
}

DeviceSession &DeviceSession::attach(fMain &window)
{
    if (auto *existing = window.findChild<DeviceSession *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    auto *session = new DeviceSession(window);
    connect(&window, &fMain::monitorChosen, session, &DeviceSession::smnuMonitor_Click);
    // The tab change handler of tabData switches monitoring for the page now selected.
    connect(&window, &fMain::dataTabClicked, session,
            [session](int) { session->SetMonitoring(session->m_window.ConfiguredOnline); });
    session->connectObjectServer();
    return *session;
}

DeviceSession &DeviceSession::of(fMain &window)
{
    return attach(window);
}

void DeviceSession::connectObjectServer()
{
    lns::ObjectServer *server = m_window.lcaOS();
    if (!server)
        return;
    connect(server, &lns::ObjectServer::OnRefresh, this, &DeviceSession::OnRefresh);
    connect(server, &lns::ObjectServer::OnNvUpdate, this, &DeviceSession::OnNvUpdate);
    connect(server, &lns::ObjectServer::OnNvUpdateError, this, &DeviceSession::OnNvUpdateError);
    // A site server's connection breaking and coming back goes into the event log.
    if (auto *embedded = qobject_cast<lns::EmbeddedObjectServer *>(server)) {
        connect(embedded, &lns::EmbeddedObjectServer::connectionChanged, this,
                [this](bool connected, const QString &text) {
                    if (connected)
                        m_window.EchLog()->addMessage(
                            QStringLiteral("Connection to the site server restored; values read again"));
                    else
                        m_window.EchLog()->addError(QStringLiteral("Connection to the site server lost: ") +
                                                    text);
                });
        // A wait for the site server says so in the status bar, and meanwhile other work is refused as busy.
        auto *waiting = new SiteServerWaitIndicator(m_window.statusBar(), this);
        connect(embedded, &lns::EmbeddedObjectServer::siteServerWaiting, waiting,
                &SiteServerWaitIndicator::setWaiting);
    }
}

lns::SystemPtr DeviceSession::system() const
{
    lns::SystemPtr theSystem = Session::instance().TheSystem;
    if (!theSystem)
        throw LnsError(4203, QStringLiteral("No system is open"));
    return theSystem;
}

lns::AppDevicePtr DeviceSession::device() const
{
    if (!m_window.TheDevice)
        throw LnsError(20005, QStringLiteral("Object not found"), QStringLiteral("KELM Zephyrax01"));
    return m_window.TheDevice;
}

void DeviceSession::DisplayStatus(const QString &text)
{
    emit statusDisplayed(text);
    fProgress::window().DisplayStatus(text);
}

void DeviceSession::smnuMonitor_Click(bool enable)
{
    // The switch lets events run; it does not start in the middle of other work (a command still
    // setting up a device, an apply). The menu's check marks already show the unchanged state.
    if (ExclusiveWork::busy()) {
        QApplication::beep();
        return;
    }
    ExclusiveWork::Scope work;
    SetMonitoring(enable);
}

// --- Session start ---

void DeviceSession::ProcessDeviceCommand(const lns::AppDevicePtr &theDevice, const SupportedCommand &)
{
    // Nothing of the previous device stays on show while this one is prepared, whatever the answers to
    // the questions below: its monitoring ends and every field that shows a device value says so.
    leavePreviousDevice();
    m_window.binding().showNoDeviceValues();
    m_window.TheDevice = theDevice;
    emit deviceChanged();
    if (!ResourceFiles::ResourceFilesPresent()) {
        const PromptAnswer answer = Prompt::ask(
            QStringLiteral("The device resource files required for this device are not present in this "
                           "enviroment. Browsing and data formating capabilities might be restricted to "
                           "standard types and standard functional profile templates therefore. Do you wish "
                           "to continue?"),
            StepErrorPrompt::applicationTitle(), PromptButtons::YesNo, PromptIcon::Warning);
        if (answer != PromptAnswer::Yes)
            return;
    } else if (!CommandDispatch::RemoteSession && !DrfLookUp()) {
        const PromptAnswer answer = Prompt::ask(
            QStringLiteral("Unable to set the Mode for the LonMark Objects, do you want to proceed?"),
            StepErrorPrompt::applicationTitle(), PromptButtons::YesNo, PromptIcon::Warning);
        if (answer != PromptAnswer::Yes)
            return;
    }
    if (SetDevTemplateLabel())
        InitDevice();
}

bool DeviceSession::DrfLookUp()
{
    const QString title = StepErrorPrompt::routineTitle(QStringLiteral("DrfLookUp"));
    ResourceCatalog::Catalog catalog;
    auto closeCatalog = [&] {
        if (catalog && ResourceCatalog::CloseCatalog(catalog) != ResourceCatalog::Ok)
            Prompt::tell(QStringLiteral("Error closing the catalog"), StepErrorPrompt::applicationTitle(),
                         PromptIcon::Error);
        catalog.reset();
    };
    auto failureEnd = [&] {
        closeCatalog();
        closeProgress();
        return false;
    };
    auto step = [&](const std::function<void()> &action) { return StepErrorPrompt::run(title, action); };

    DisplayStatus(QStringLiteral("Complete DRF look-up in progress..."));
    QString programId;
    lns::LonMarkObjectsPtr objects;
    if (step([&] { programId = device()->ProgramId(); }).aborted() ||
        step([&] { objects = device()->Interface()->LonMarkObjects(); }).aborted())
        return failureEnd();
    QString lonWorksPath;
    if (step([&] {
            lonWorksPath = CRegistry().MachineSetting(QStringLiteral("SOFTWARE\\LonWorks"),
                                                      QStringLiteral("LonWorks Path"));
        }).aborted())
        return failureEnd();
    // Without a LonWorks folder there is no catalog; "\Types" alone would name one below the root.
    if (lonWorksPath.trimmed().isEmpty())
        return failureEnd();
    const QString typesFolder = lonWorksPath + QStringLiteral("\\Types");
    // The catalog is opened when an object's scope is not known from an earlier session whose files
    // have rested since (ProfileScopes); a session of a program ID never looked up opens it first thing.
    auto openCatalog = [&] {
        return catalog || ResourceCatalog::OpenCatalog(typesFolder, ResourceCatalog::ReadOnly, catalog) ==
                              ResourceCatalog::Ok;
    };
    if (!ProfileScopes::anyKept(typesFolder, programId) && !openCatalog())
        return failureEnd();

    int count = 0;
    if (objects && step([&] { count = objects->Count(); }).aborted())
        return failureEnd();
    for (int item = 1; item <= count; ++item) {
        lns::LonMarkObjectPtr object;
        int key = 0;
        const Outcome read = step([&] {
            object = objects->Item(item);
            key = object->ProfileKey();
        });
        if (read.aborted())
            return failureEnd();
        if (!read.done())
            continue;
        auto setMode = [&](int scope) {
            return step([&] {
                object->setMode(scope);
                DisplayStatus(QStringLiteral("Set ") + object->Name() + QStringLiteral(" mode = ") +
                              QString::number(scope));
            });
        };
        if (const std::optional<int> known = ProfileScopes::kept(typesFolder, programId, key)) {
            if (*known != 0 && setMode(*known).aborted())
                return failureEnd();
            continue;
        }
        if (!openCatalog())
            return failureEnd();
        // What this answer is worked out from; a file the user was asked about is not kept.
        SourceFiles consulted;
        consulted.add(ProfileScopes::indexFileOf(typesFolder));
        bool asked = false;
        int foundScope = 0;
        for (int scope = 6; scope >= 3 && foundScope == 0; --scope) {
            QString path;
            int fileValue = 0;
            if (ResourceCatalog::FindFile(catalog, programId, scope, ResourceCatalog::ProfileFile, 0, path,
                                          fileValue) != ResourceCatalog::Ok)
                continue;
            consulted.add(path);
            consulted.add(QFileInfo(path).absolutePath());
            ResourceCatalog::File file;
            quint32 opened =
                ResourceCatalog::OpenFile(path, ResourceCatalog::ProfileFile, fileValue, 0, file);
            bool skipScope = false;
            while (opened != ResourceCatalog::Ok) {
                asked = true;
                ResourceCatalog::CloseFile(file);
                const PromptAnswer answer = StepErrorPrompt::ask(
                    QStringLiteral("Cannot open the resource file ") + path + QStringLiteral(" (status ") +
                        QString::number(opened) + QLatin1Char(')'),
                    title);
                if (answer == PromptAnswer::Retry) {
                    opened =
                        ResourceCatalog::OpenFile(path, ResourceCatalog::ProfileFile, fileValue, 0, file);
                } else if (answer == PromptAnswer::Ignore) {
                    skipScope = true;
                    break;
                } else {
                    return failureEnd();
                }
            }
            if (skipScope)
                continue;
            for (const QString &read : ResourceCatalog::filesOf(file))
                consulted.add(read);
            if (ResourceCatalog::FindProfile(file, key) == ResourceCatalog::Ok) {
                if (setMode(scope).aborted()) {
                    ResourceCatalog::CloseFile(file);
                    return failureEnd();
                }
                foundScope = scope;
            }
            ResourceCatalog::CloseFile(file);
        }
        if (!asked)
            ProfileScopes::keep(typesFolder, programId, key, foundScope, consulted);
    }
    closeCatalog();
    // The progress window stays open for the routines that follow.
    return true;
}

bool DeviceSession::SetDevTemplateLabel()
{
    const QString title = StepErrorPrompt::routineTitle(QStringLiteral("SetDevTemplateLabel"));
    QString templateName;
    QString programId;
    for (const std::function<void()> &action : {
             std::function<void()>([&] { templateName = device()->DeviceTemplate()->Name(); }),
             std::function<void()>([&] { programId = device()->ProgramId(); }),
             std::function<void()>([&] {
                 m_window.lblDeviceTemplate()->setText(DeviceTemplateLabel(templateName, programId));
             }),
         }) {
        if (StepErrorPrompt::run(title, action, closeProgress).aborted()) {
            closeProgress();
            return false;
        }
    }
    return true;
}

QString DeviceSession::DeviceTemplateLabel(const QString &templateName, const QString &programId)
{
    const qsizetype bracket = templateName.indexOf(QLatin1Char('['));
    const QString name = bracket < 0 ? templateName : templateName.left(bracket);
    return kManufacturer + QLatin1Char(' ') + name + QStringLiteral(" (") + programId + QLatin1Char(')');
}

QString DeviceSession::StateText(int state)
{
    return DeviceStateText::of(state);
}

bool DeviceSession::InitDevice()
{
    const QString title = StepErrorPrompt::routineTitle(QStringLiteral("InitDevice"));
    auto step = [&](const std::function<void()> &action) {
        return StepErrorPrompt::run(title, action, closeProgress);
    };
    auto aborted = [] {
        closeProgress();
        return false;
    };

    // A failing step without a text of its own that is ignored leaves its error's description as the
    // state text; the state read then maps nothing, so the device is not taken as online.
    QString stateText;
    bool textSet = false;
    auto ignoredStep = [&](const std::function<void()> &action) {
        const Outcome result = step(action);
        if (result.ignored() && !textSet) {
            stateText = result.description;
            textSet = true;
        }
        return result;
    };

    m_window.ConfiguredOnline = false;
    if (ignoredStep([&] { theNvCpTable().init(m_window.rawFields()); }).aborted())
        return aborted();
    leavePreviousDevice();
    if (ignoredStep([&] { m_window.DeviceNvs = device()->Interface()->NetworkVariables(); }).aborted())
        return aborted();
    m_window.StatusBar1Panel(1)->setText(Session::instance().CurrentObjectName);

    // A failing condition that is ignored counts as met: its branch's text is shown.
    bool condition = false;
    Outcome outcome = step([&] { condition = system()->NetworkMode() == 1; });
    if (outcome.aborted())
        return aborted();
    if (outcome.ignored())
        condition = true;
    if (condition) {
        stateText = QStringLiteral("Offnet");
        textSet = true;
    } else {
        outcome = step([&] { condition = !device()->CommissionStatus(); });
        if (outcome.aborted())
            return aborted();
        if (outcome.ignored())
            condition = true;
        if (condition) {
            stateText = QStringLiteral("Not Commissioned yet");
            textSet = true;
        } else {
            DisplayStatus(QStringLiteral("Testing the device..."));
            outcome = step([&] { condition = device()->Test() != 0; });
            if (outcome.aborted())
                return aborted();
            if (outcome.ignored())
                condition = true;
            if (condition) {
                stateText = QStringLiteral("?");
                textSet = true;
            } else {
                DisplayStatus(QStringLiteral("Reading the device state..."));
                int state = 0;
                outcome = step([&] { state = device()->State(); });
                if (outcome.aborted())
                    return aborted();
                if (outcome.ignored()) {
                    stateText = outcome.description;
                    textSet = true;
                }
                if (!textSet) {
                    stateText = StateText(state);
                    m_window.ConfiguredOnline = state == lns::StateConfiguredOnline;
                }
            }
        }
    }
    m_window.StatusBar1Panel(2)->setText(stateText);

    // These report their own failures; an error escaping them ends the session, whatever the answer.
    const std::function<bool()> routines[] = {
        [&] { return EnableNvControls(m_window.ConfiguredOnline); },
        [&] { return SelectMonitorTab(); },
        [&] { return ReadInitValues(); },
    };
    for (const std::function<bool()> &routine : routines) {
        bool ok = false;
        if (!step([&] { ok = routine(); }).done() || !ok)
            return aborted();
    }
    closeProgress();
    return true;
}

// --- Reading and monitoring ---

void DeviceSession::leavePreviousDevice()
{
    // A new device replaces the previous one's variables even when they cannot be read. Their
    // monitoring ends first: their tags are the new device's tags, so their updates would land in the
    // new device's fields. The flag, the menu and the status panels go with it, so a session that
    // ends half-way shows nothing of the previous device as live.
    stopMonitoring(m_window.DeviceNvs);
    m_window.DeviceNvs.reset();
    m_window.MonitoringOn = false;
    showValueAges({});
    m_window.setMonitorChecks(false);
    // The error lines stay, and say which device they were of once another one is shown.
    const QString previous = m_window.StatusBar1Panel(1)->text();
    if (!previous.isEmpty() &&
        previous.compare(Session::instance().CurrentObjectName, Qt::CaseInsensitive) != 0)
        m_window.nameErrorLines(previous);
    m_window.StatusBar1Panel(1)->clear();
    m_window.StatusBar1Panel(2)->clear();
}

void DeviceSession::stopMonitoring(const lns::NetworkVariablesPtr &variables)
{
    if (!variables)
        return;
    for (const NvCpRecord &record : theNvCpTable()) {
        if (record.kind == NvCpKind::Cp)
            continue;
        try {
            const lns::NetworkVariablePtr variable = variables->ItemByName(record.name);
            if (variable->MonitorTag() != 0)
                variable->setMonitorTag(0);
        } catch (const std::exception &) {
            // A variable that cannot be switched off is left; the next session goes on regardless.
        }
    }
}

bool DeviceSession::ReadInitValues()
{
    const QString title = StepErrorPrompt::routineTitle(QStringLiteral("ReadInitValues"));
    Hourglass hourglass;
    NvCpTable &table = theNvCpTable();
    // The configuration properties of the window's current device. Each status step lets events run,
    // and nothing read here may come from a device the window no longer shows: the collection is fetched
    // again whenever the window's device is another than the one it was fetched for.
    lns::AppDevicePtr propertiesOf;
    lns::ConfigPropertiesPtr properties;
    auto currentProperties = [&] {
        const lns::AppDevicePtr current = device();
        if (!properties || propertiesOf != current) {
            properties = current->Interface()->ConfigProperties();
            propertiesOf = current;
        }
        return properties;
    };
    for (int index = 0; index < NvCpTable::Count; ++index) {
        NvCpRecord &record = table[index];
        if (record.kind != NvCpKind::Cp || !record.rawField)
            continue;
        const Outcome outcome = StepErrorPrompt::run(title, [&] {
            const lns::ConfigPropertyPtr property = currentProperties()->ItemByKey(record.lnsKey);
            DisplayStatus(QStringLiteral("Reading Configuration Property: ") + property->Name() +
                          QStringLiteral("..."));
            record.rawField->setText(property->Value());
            record.lastValue = record.rawField->text();
            // A window that is live already (a device before this one was shown) takes the user's edits
            // from its fields, not the raw values: the new device's value is put there explicitly.
            if (m_window.WindowLive)
                m_window.binding().fields().refreshFromRaw(index);
        });
        if (outcome.aborted()) {
            closeProgress();
            return false;
        }
    }
    closeProgress();
    return true;
}

bool DeviceSession::EnableNvControls(bool online)
{
    const QPalette colours = QApplication::palette();
    const QColor background = colours.color(QPalette::Base);
    const QColor buttonFace = colours.color(QPalette::Button);
    for (const NvCpRecord &record : theNvCpTable()) {
        if (!record.rawField || record.kind == NvCpKind::Cp)
            continue;
        const Outcome outcome = StepErrorPrompt::run(StepErrorPrompt::applicationTitle(), [&] {
            record.rawField->setEnabled(online);
            if (record.kind == NvCpKind::Nvi) {
                QPalette palette = record.rawField->palette();
                palette.setColor(QPalette::Base, online ? background : buttonFace);
                record.rawField->setPalette(palette);
            }
        });
        if (outcome.aborted())
            return false;
    }
    return true;
}

bool DeviceSession::SelectMonitorTab()
{
    QTabWidget *tabs = m_window.tabData();
    int before = -1;
    const Outcome outcome = StepErrorPrompt::run(StepErrorPrompt::applicationTitle(), [&] {
        before = tabs->currentIndex();
        // A change of page runs the tab handler, which switches monitoring.
        tabs->setCurrentIndex(0);
    });
    if (outcome.aborted())
        return false;
    if (before == 0)
        SetMonitoring(m_window.ConfiguredOnline);
    return true;
}

bool DeviceSession::SetMonitoring(bool enable)
{
    if (!m_window.ConfiguredOnline) {
        m_window.MonitoringOn = false;
        m_window.setMonitorChecks(false);
        return false;
    }
    const QString title = StepErrorPrompt::applicationTitle();
    bool batch = false;
    {
        Hourglass hourglass;
        auto aborted = [&] {
            // Leave no batch open behind an aborted switch; the flags stay as they were.
            if (batch) {
                try {
                    system()->setBatchMode(false);
                } catch (...) {
                }
            }
            closeProgress();
            return false;
        };
        QTabWidget *tabs = m_window.tabData();
        const QString caption = tabs->tabText(tabs->currentIndex());
        if (StepErrorPrompt::run(title, [&] {
                system()->setBatchMode(true);
                batch = true;
            }).aborted())
            return aborted();
        QList<int> monitored;
        for (const NvCpRecord &record : theNvCpTable()) {
            if (record.kind == NvCpKind::Cp)
                continue;
            if (enable && record.objectName == caption)
                monitored.append(record.monitorTag - 1);
            const Outcome outcome = StepErrorPrompt::run(title, [&] {
                if (!m_window.DeviceNvs)
                    throw LnsError(4210, QStringLiteral("Network variables not found"));
                const lns::NetworkVariablePtr variable = m_window.DeviceNvs->ItemByName(record.name);
                if (enable && record.objectName == caption) {
                    DisplayStatus(QStringLiteral("Enable network variable: ") + variable->Name());
                    variable->setMonitorTag(record.monitorTag);
                    variable->setMonitorSwitch(true);
                } else if (variable->MonitorTag() != 0) {
                    DisplayStatus(QStringLiteral("Disable network variable: ") + variable->Name());
                    variable->setMonitorTag(0);
                }
            });
            if (outcome.aborted())
                return aborted();
        }
        if (StepErrorPrompt::run(title, [&] { system()->setBatchMode(false); }).aborted())
            return aborted();
        batch = false;
        m_window.MonitoringOn = enable;
        showValueAges(enable ? monitored : QList<int>());
        closeProgress();
    }
    m_window.setMonitorChecks(m_window.MonitoringOn);
    return m_window.MonitoringOn;
}

void DeviceSession::OnRefresh()
{
    if (QWidget *active = QApplication::activeWindow())
        active->update();
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    const QPointer<DeviceSession> self(this);
    QTimer::singleShot(0, this, [self] {
        ExclusiveWork::whenIdle([self] {
            if (!self)
                return;
            self->m_refreshQueued = false;
            self->RefreshConfigProperties();
        });
    });
}

void DeviceSession::RefreshConfigProperties()
{
    if (!m_window.WindowLive || !m_window.TheDevice || ExclusiveWork::busy())
        return;
    const ExclusiveWork::Scope working;
    ApplyCancel &pending = m_window.binding().applyCancel();
    NvCpTable &table = theNvCpTable();
    try {
        const lns::ConfigPropertiesPtr properties = device()->Interface()->ConfigProperties();
        for (int index = NvCpTable::FirstCp; index < NvCpTable::Count; ++index) {
            NvCpRecord &record = table[index];
            const bool readAgain = pending.mustReadAgain(index);
            if (record.kind != NvCpKind::Cp || !record.rawField || (pending.isMarked(index) && !readAgain))
                continue;
            const QString value = properties->ItemByKey(record.lnsKey)->Value();
            if (readAgain) {
                // A write whose answer never came: what the device holds now is what it shows.
                pending.takeOverStored(index, value);
                m_window.binding().fields().refreshFromRaw(index);
                continue;
            }
            if (value == record.lastValue)
                continue;
            // As a session's read does: the raw value, then the field that shows it; no pending mark.
            record.rawField->setText(value);
            record.lastValue = record.rawField->text();
            m_window.binding().fields().refreshFromRaw(index);
        }
    } catch (const std::exception &e) {
        // The server went away or the device with it: the next refresh reads again.
    }
}

void DeviceSession::showValueAges(const QList<int> &monitored)
{
    ValueAgeView &ages = m_window.binding().valueAges();
    if (monitored.isEmpty()) {
        ages.stop();
        return;
    }
    int periodMs = 0;
    if (auto *embedded = qobject_cast<lns::EmbeddedObjectServer *>(m_window.lcaOS())) {
        try {
            periodMs = embedded->valuePeriodMs(m_window.TheDevice);
        } catch (const std::exception &) {
            // No period known: no value turns old.
        }
    }
    ages.start(periodMs, monitored);
}

void DeviceSession::OnNvUpdate(int tag, const QString &value, const QString &)
{
    if (tag < 1 || tag > NvCpTable::Count)
        return;
    NvCpRecord &record = theNvCpTable()[tag - 1];
    // An input variable's last value is also the last one the device sent, so cancelling an edit
    // that was never applied puts the device's value back rather than an empty text.
    if (ShowNvValue(record, value) && record.kind == NvCpKind::Nvi)
        record.lastValue = record.rawField->text();
    // The device sent it: a value left unknown by an unanswered write is known again, and it is fresh.
    m_window.binding().applyCancel().deviceValueSeen(tag - 1);
    m_window.binding().valueAges().received(tag - 1);
}

bool DeviceSession::ShowNvValue(const NvCpRecord &record, const QString &value)
{
    if (!record.rawField)
        return false;
    try {
        record.rawField->setText(value);
    } catch (...) {
        // A change handler that fails must not stop the events.
        return false;
    }
    return true;
}

void DeviceSession::OnNvUpdateError(int tag, int)
{
    const int index = theNvCpTable().indexOfMonitorTag(tag);
    if (index < 0)
        return;
    // The lines also name the caption the user knows the variable by.
    const QString text =
        DataPointCaption::addedTo(QStringLiteral("Nv update error: ") + theNvCpTable()[index].name, index);
    m_window.EchLog()->addError(text);
    if (m_window.accessMode() == AccessMode::FullMode)
        m_window.addErrorListLine(text);
}
