#include "PlugInRegistration.h"

#include "CommandRegistration.h"
#include "RegistrationContext.h"
#include "RegistrationTexts.h"
#include "platform/core/LnsError.h"
#include "platform/registry/CRegistry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/ui/PromptService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <signal.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>

bool PlugInRegistration::ShowProgress = false;

namespace {

// How long a run of the executable for its automation server's registration may take.
constexpr int SelfRunTimeoutMs = 30000;

// Runs a step whose failure the routine passes over; the failure's description, empty when it worked.
QString passOver(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        return LnsError::describeCurrent();
    }
    return QString();
}

// The line a run of the executable gave as its reason: its last line of its own ("zx01: ..."), else its
// last line at all.
QString reasonOf(const QByteArray &errorOutput)
{
    const QStringList lines =
        QString::fromLocal8Bit(errorOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i).startsWith(QLatin1String("zx01: ")))
            return lines.at(i).mid(6).trimmed();
    }
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

// The value of the leading decimal digits (after blanks); 32767 when it does not fit in 16 bits.
qint16 leadingNumber(const QString &text)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    qint32 value = 0;
    for (; at < text.size() && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9'); ++at) {
        value = value * 10 + (text.at(at).unicode() - '0');
        if (value > 32767)
            return 32767;
    }
    return static_cast<qint16>(value);
}

// A record as it stood before a run changed it: whether its key was there, and its values in order.
struct Record
{
    bool existed = false;
    QList<RegistryStore::Value> values;
};

Record recordOf(const QString &key)
{
    RegistryStore store;
    return {store.keyExists(RegistryStore::LocalMachine, key),
            store.values(RegistryStore::LocalMachine, key)};
}

// Puts a record back as it was, in one update of the store, when the step that had to follow its change
// failed: the values it had get their type and data again (in their old places), the others go, and a
// key that was not there goes (unless something else has come below it). False with the reason when the
// store refuses.
bool putBack(const QString &key, const Record &record, QString &error)
{
    RegistryStore store;
    const auto failed = [&] {
        error = store.errorText();
        store.rollback();
        return false;
    };
    if (!store.begin())
        return failed();
    for (const RegistryStore::Value &value : store.values(RegistryStore::LocalMachine, key)) {
        const bool had = std::any_of(record.values.cbegin(), record.values.cend(), [&](const auto &old) {
            return old.name.compare(value.name, Qt::CaseInsensitive) == 0;
        });
        if (!had && !store.deleteValue(RegistryStore::LocalMachine, key, value.name))
            return failed();
    }
    for (const RegistryStore::Value &value : record.values) {
        bool written = false;
        switch (value.type) {
        case RegistryStore::Type::String:
            written =
                store.setString(RegistryStore::LocalMachine, key, value.name, QString::fromUtf8(value.data));
            break;
        case RegistryStore::Type::DWord:
            written =
                value.data.size() == 4 && store.setDWord(RegistryStore::LocalMachine, key, value.name,
                                                         qFromLittleEndian<quint32>(value.data.constData()));
            break;
        case RegistryStore::Type::Binary:
            written = store.setBinary(RegistryStore::LocalMachine, key, value.name, value.data);
            break;
        }
        if (!written)
            return failed();
    }
    if (!record.existed && store.keyExists(RegistryStore::LocalMachine, key) &&
        store.subkeys(RegistryStore::LocalMachine, key).isEmpty() &&
        !store.deleteKey(RegistryStore::LocalMachine, key))
        return failed();
    return store.commit() || failed();
}

// "; its commands were removed from the network Lab2 already" for a failure that came after networks
// were cleaned, so the user knows what was done; empty when none was.
QString alreadyDone(const QStringList &cleaned)
{
    if (cleaned.isEmpty())
        return QString();
    return QStringLiteral("; its commands were removed from the network") +
           (cleaned.size() == 1 ? QStringLiteral(" ") : QStringLiteral("s ")) +
           cleaned.join(QStringLiteral(", ")) + QStringLiteral(" already");
}

} // namespace

PlugInRegistration::PlugInRegistration(RegistrationContext &context) : m_context(context) {}

QString PlugInRegistration::plugInKey()
{
    return QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\") + RegistrationTexts::plugInName();
}

PlugInRegistration::Version PlugInRegistration::ParseVersion(const QString &text)
{
    // The major text is everything before the first "."; the minor text the rest, trimmed, up to its
    // first blank and its first ".", one digit standing for tenths.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString majorText = dot < 0 ? text : text.left(dot);
    QString minorText = dot < 0 ? QString() : text.mid(dot + 1).trimmed();
    if (const qsizetype blank = minorText.indexOf(QLatin1Char(' ')); blank >= 0)
        minorText = minorText.left(blank);
    if (const qsizetype second = minorText.indexOf(QLatin1Char('.')); second >= 0)
        minorText = minorText.left(second);
    if (minorText.size() == 1)
        minorText += QLatin1Char('0');
    return {leadingNumber(majorText), leadingNumber(minorText)};
}

bool PlugInRegistration::runSelf(const QString &switchText, QString &error) const
{
    const QString program = m_context.executable();
    if (program.isEmpty() || !QFileInfo(program).isFile()) {
        error = QStringLiteral("the file ") + program + QStringLiteral(" was not found");
        return false;
    }
    const QString run = QFileInfo(program).fileName() + QLatin1Char(' ') + switchText;
    QProcess process;
    process.setProgram(program);
    process.setArguments({switchText});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    // The run ends with this process: killed, it leaves no run behind that changes the activation file
    // after the record has been decided.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    process.start();
    if (!process.waitForStarted(SelfRunTimeoutMs)) {
        error = run + QStringLiteral(" could not be started: ") + process.errorString();
        return false;
    }
    if (!process.waitForFinished(SelfRunTimeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        error = run + QStringLiteral(" did not finish within %1 s").arg(SelfRunTimeoutMs / 1000);
        return false;
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    const QString reason = reasonOf(process.readAllStandardError());
    if (!reason.isEmpty())
        error = reason;
    else if (process.exitStatus() != QProcess::NormalExit)
        error = run + QStringLiteral(" ended abnormally");
    else
        error = run + QStringLiteral(" ended with exit code %1").arg(process.exitCode());
    return false;
}

PlugInRegistration::Outcome PlugInRegistration::fail(Outcome outcome, const QString &text, bool showMessages,
                                                     const QString &boxText)
{
    m_failures.append(text);
    if (showMessages)
        Prompt::tell(boxText + QLatin1Char('\r') + text, RegistrationTexts::applicationTitle(),
                     PromptIcon::Error);
    return outcome;
}

PlugInRegistration::Outcome PlugInRegistration::RegisterPlugIn(bool showMessages)
{
    m_failures.clear();
    const QString notRegistered = QStringLiteral("Plug-in ") + RegistrationTexts::programIdentifier() +
                                  QStringLiteral(" could not be registered");
    CRegistry registry;
    if (!registry.isOpen())
        return fail(Outcome::StoreFailed, registry.errorText(), showMessages, notRegistered);
    const QString key = plugInKey();
    const bool earlier = !registry.MachineSetting(key, QString()).isEmpty();
    if (earlier) {
        const Version registered = ParseVersion(registry.MachineSetting(key, QStringLiteral("Version")));
        const Version own = ParseVersion(RegistrationTexts::version());
        if (registered.major > own.major || (registered.major == own.major && registered.minor > own.minor)) {
            if (showMessages)
                Prompt::tell(QStringLiteral("A newer version of this plug-in is already registered"),
                             RegistrationTexts::plugInName(), PromptIcon::Information);
            return Outcome::NewerVersionRegistered;
        }
    }

    // All or nothing: the ten values are one update of the store, and the automation server is
    // registered once they are committed; when that fails, the record is put back as it was. A kill at
    // any point leaves the whole record or the one before it, and never an activation file without the
    // record that names it.
    if (!registry.beginUpdate())
        return fail(Outcome::StoreFailed, registry.errorText(), showMessages, notRegistered);
    // Read while the update holds the store: nobody else can change it meanwhile.
    const Record before = recordOf(key);
    const QList<QPair<QString, QString>> values = {
        {QString(), RegistrationTexts::programIdentifier()},
        {QStringLiteral("Name"), RegistrationTexts::plugInName()},
        {QStringLiteral("Description"), QStringLiteral("PlugIn for Zephyrax01")},
        {QStringLiteral("Scope"), QStringLiteral("2")},
        {QStringLiteral("ManufacturerName"), RegistrationTexts::manufacturerName()},
        {QStringLiteral("Version"), RegistrationTexts::version()},
        {QStringLiteral("LcaVersion"), QStringLiteral("3.0")},
        {QStringLiteral("Prelaunch"), QStringLiteral("-1")},
        {QStringLiteral("MultiObject"), QStringLiteral("-1")},
        {QStringLiteral("SingleInstance"), QStringLiteral("-1")},
    };
    for (const auto &[name, text] : values) {
        registry.MachineSetting(key, name, text);
        if (registry.lastError() != 0) {
            const QString reason = registry.errorText();
            registry.cancelUpdate();
            return fail(Outcome::StoreFailed, reason, showMessages, notRegistered);
        }
    }

    if (!registry.commitUpdate())
        return fail(Outcome::StoreFailed, registry.errorText(), showMessages, notRegistered);

    if (!m_context.commandLine().isEmpty()) {
        QString error;
        if (!runSelf(QStringLiteral("/regserver"), error)) {
            QString text = QStringLiteral("the automation server could not be registered: ") + error;
            if (QString undo; !putBack(key, before, undo))
                text += QStringLiteral("; the record stays written, as it could not be put back: ") + undo;
            return fail(Outcome::SelfRegistrationFailed, text, showMessages,
                        QStringLiteral("Plug-in ") + RegistrationTexts::programIdentifier() +
                            QStringLiteral(" registration as COM server failed"));
        }
    }

    if (showMessages)
        Prompt::tell((earlier ? QStringLiteral("Updated version of plug-in registered as ")
                              : QStringLiteral("Plug-in registered as ")) +
                         RegistrationTexts::programIdentifier(),
                     RegistrationTexts::plugInName(), PromptIcon::Information);
    return earlier ? Outcome::Updated : Outcome::Registered;
}

void PlugInRegistration::DeregisterPlugIn(int mode, bool showProgress)
{
    m_failures.clear();
    ShowProgress = showProgress;
    // The store is taken for writing before any network is touched: a store that cannot be written stops
    // the run while nothing has changed yet, which is what the user is then told.
    CRegistry registry;
    if (!registry.beginUpdate()) {
        storeFailed(registry.errorText(), true);
        return;
    }
    QStringList cleaned;
    if (mode == CompleteMode || mode == ExhaustiveMode)
        cleaned = DeregisterAllNetworks(mode == ExhaustiveMode);
    removeRecord(registry, true, cleaned);
}

QStringList PlugInRegistration::DeregisterAllNetworks(bool exhaustive)
{
    const auto status = [&](const std::function<QString()> &text) {
        if (ShowProgress)
            passOver([&] { m_context.status(text()); });
    };
    if (ShowProgress) {
        passOver([&] { m_context.showProgress(); });
        status([] { return QStringLiteral("Opening the Object Server..."); });
    }
    const QString notRemoved = QStringLiteral("the plug-in's commands were not removed from ");
    QStringList skipped;
    QStringList cleaned;

    lns::ObjectServer *server = nullptr;
    QString failure = passOver([&] { server = &m_context.objectServer(); });
    lns::NetworksPtr networks;
    int count = 0;
    if (server) {
        passOver([&] { server->setRemoteFlag(false); });
        failure = passOver([&] { server->Open(); });
        const QString listed = passOver([&] {
            networks = server->Networks();
            count = networks->Count();
        });
        if (failure.isEmpty())
            failure = listed;
    }
    if (!failure.isEmpty())
        skipped.append(notRemoved + QStringLiteral("any network: the object server could not be opened (") +
                       failure + QLatin1Char(')'));

    // A missing object fails the step that needs it, as a failed call does.
    const auto need = [](const auto &object) -> const auto &
    {
        if (!object)
            throw std::runtime_error("no object");
        return object;
    };
    for (int index = 1; index <= count; ++index) {
        lns::NetworkPtr network;
        lns::SystemPtr system;
        QString name = QStringLiteral("number %1").arg(index);
        QString problem = passOver([&] { network = networks->Item(index); });
        passOver([&] { name = LnsError::nameInText(need(network)->Name()); });
        m_context.setSession(network, nullptr);
        status([&] { return QStringLiteral("Opening ") + need(network)->Name() + QStringLiteral("..."); });

        bool networkOpen = false;
        if (problem.isEmpty()) {
            problem = passOver([&] {
                need(network)->Open();
                networkOpen = true;
            });
        }
        if (!networkOpen) {
            skipped.append(notRemoved + QStringLiteral("the network ") + name +
                           QStringLiteral(": it could not be opened (") + problem + QLatin1Char(')'));
        } else {
            passOver([&] { system = need(network)->Systems()->Item(1); });
            m_context.setSession(network, system);
            lns::OpenSettingsPtr settings;
            lns::NetworkInterfacePtr kept;
            passOver([&] { settings = need(system)->OpenSettings(); });
            passOver([&] { kept = need(settings)->NetworkInterface(); });
            passOver([&] { need(settings)->setNetworkInterface(nullptr); });
            status([&] {
                return QStringLiteral("Opening ") + need(system)->Name() +
                       QStringLiteral("...\r\nEngineered system mode");
            });
            bool systemOpen = false;
            problem = passOver([&] {
                need(system)->Open();
                systemOpen = true;
            });
            if (!systemOpen) {
                // The interface is put back only when the engineered mode cannot be had.
                passOver([&] { need(settings)->setNetworkInterface(kept); });
                status([&] {
                    return QStringLiteral("Opening ") + need(system)->Name() +
                           QStringLiteral("...\r\nNetwork Interface '") + need(kept)->Name() +
                           QLatin1Char('\'');
                });
                problem = passOver([&] {
                    need(system)->Open();
                    systemOpen = true;
                });
            }
            if (systemOpen) {
                status([] { return QStringLiteral("Deregister commands..."); });
                CommandRegistration(m_context).DeregisterCommands(exhaustive, index == 1);
                cleaned.append(name);
            } else {
                skipped.append(notRemoved + QStringLiteral("the network ") + name +
                               QStringLiteral(": its system could not be opened (") + problem +
                               QLatin1Char(')'));
            }
        }
        passOver([&] { need(system)->Close(); });
        passOver([&] { need(network)->Close(); });
        m_context.setSession(nullptr, nullptr);
    }

    if (ShowProgress) {
        passOver([&] { m_context.closeProgress(); });
        QCoreApplication::processEvents();
    }
    if (server)
        passOver([&] { server->Close(); });

    m_failures.append(skipped);
    // On the window road the user is told which networks still hold the commands; the command line
    // prints the lines itself.
    if (ShowProgress && !skipped.isEmpty())
        Prompt::tell(QStringLiteral("The commands of plug-in ") + RegistrationTexts::plugInName() +
                         QStringLiteral(" could not be removed from every network:\r") +
                         skipped.join(QLatin1Char('\r')),
                     RegistrationTexts::applicationTitle(), PromptIcon::Warning);
    return cleaned;
}

void PlugInRegistration::storeFailed(const QString &reason, bool showMessages)
{
    m_failures.append(reason);
    if (showMessages)
        Prompt::tell(QStringLiteral("Plug-in ") + RegistrationTexts::plugInName() +
                         QStringLiteral(" could not be deregistered\r") + reason,
                     RegistrationTexts::applicationTitle(), PromptIcon::Error);
}

void PlugInRegistration::RemoveWindowsRegistration(bool showMessages)
{
    CRegistry registry;
    if (!registry.beginUpdate()) {
        storeFailed(registry.errorText(), showMessages);
        return;
    }
    removeRecord(registry, showMessages, QStringList());
}

void PlugInRegistration::removeRecord(CRegistry &registry, bool showMessages, const QStringList &cleaned)
{
    const QString done = alreadyDone(cleaned);
    // The record and the automation server go together or not at all: the deletion of the record is
    // committed first and put back should "/unregserver" fail. A kill in between leaves an activation
    // file that no director finds a record for, never a record whose server cannot be started.
    const Record before = recordOf(plugInKey());
    const bool deleted = registry.DeleteMachineKey(plugInKey());
    if (!deleted && registry.deletionFailed()) {
        const QString reason = registry.errorText();
        registry.cancelUpdate();
        storeFailed(reason + done, showMessages);
        return;
    }
    if (!registry.commitUpdate()) {
        storeFailed(registry.errorText() + done, showMessages);
        return;
    }
    QString error;
    if (!runSelf(QStringLiteral("/unregserver"), error)) {
        if (QString undo; deleted && !putBack(plugInKey(), before, undo))
            error += QStringLiteral("; the record is removed, as it could not be put back: ") + undo;
        error += done;
        m_failures.append(QStringLiteral("the automation server could not be deregistered: ") + error);
        if (showMessages)
            Prompt::tell(QStringLiteral("Plug-in ") + RegistrationTexts::programIdentifier() +
                             QStringLiteral(" deregistration as COM server failed\rVerify that there are not "
                                            "instances running\r") +
                             error,
                         RegistrationTexts::applicationTitle(), PromptIcon::Error);
        return;
    }
    if (showMessages)
        Prompt::tell(QStringLiteral("Plug-in ") + RegistrationTexts::plugInName() +
                         (deleted ? QStringLiteral(" deregistered")
                                  : QStringLiteral(" does not exisit in the Windows registery")),
                     RegistrationTexts::plugInName(), PromptIcon::Information);
}
