#include "PlugInRegistration.h"

#include "CommandRegistration.h"
#include "RegistrationContext.h"
#include "RegistrationTexts.h"
#include "platform/registry/CRegistry.h"
#include "platform/ui/PromptService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <stdexcept>

bool PlugInRegistration::ShowProgress = false;

namespace {

// Runs a step whose failure the routine passes over.
void passOver(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
    }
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

bool PlugInRegistration::startSelf(const QString &switchText, QString &error) const
{
    const QString program = m_context.executable();
    if (program.isEmpty() || !QFileInfo(program).isFile()) {
        error = QStringLiteral("The file ") + program + QStringLiteral(" was not found");
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments({switchText});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        error = process.errorString();
        return false;
    }
    return true;
}

PlugInRegistration::Outcome PlugInRegistration::RegisterPlugIn(bool showMessages)
{
    CRegistry registry;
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

    bool startFailed = false;
    if (!m_context.commandLine().isEmpty()) {
        QString error;
        startFailed = !startSelf(QStringLiteral("/regserver"), error);
    }
    if (startFailed && showMessages) {
        Prompt::tell(QStringLiteral("Plug-in ") + RegistrationTexts::programIdentifier() +
                         QStringLiteral(" registration as COM server failed"),
                     RegistrationTexts::applicationTitle(), PromptIcon::Error);
        return Outcome::SelfRegistrationFailed;
    }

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
    for (const auto &[name, text] : values)
        registry.MachineSetting(key, name, text); // a failed write is passed over

    if (showMessages)
        Prompt::tell((earlier ? QStringLiteral("Updated version of plug-in registered as ")
                              : QStringLiteral("Plug-in registered as ")) +
                         RegistrationTexts::programIdentifier(),
                     RegistrationTexts::plugInName(), PromptIcon::Information);
    if (startFailed)
        return Outcome::SelfRegistrationFailed;
    return earlier ? Outcome::Updated : Outcome::Registered;
}

void PlugInRegistration::DeregisterPlugIn(int mode, bool showProgress)
{
    ShowProgress = showProgress;
    if (mode == CompleteMode || mode == ExhaustiveMode)
        DeregisterAllNetworks(mode == ExhaustiveMode);
    RemoveWindowsRegistration(true);
}

void PlugInRegistration::DeregisterAllNetworks(bool exhaustive)
{
    const auto status = [&](const std::function<QString()> &text) {
        if (ShowProgress)
            passOver([&] { m_context.status(text()); });
    };
    if (ShowProgress) {
        passOver([&] { m_context.showProgress(); });
        status([] { return QStringLiteral("Opening the Object Server..."); });
    }

    lns::ObjectServer *server = nullptr;
    passOver([&] { server = &m_context.objectServer(); });
    lns::NetworksPtr networks;
    int count = 0;
    if (server) {
        passOver([&] { server->setRemoteFlag(false); });
        passOver([&] { server->Open(); });
        passOver([&] {
            networks = server->Networks();
            count = networks->Count();
        });
    }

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
        passOver([&] { network = networks->Item(index); });
        m_context.setSession(network, nullptr);
        status([&] { return QStringLiteral("Opening ") + need(network)->Name() + QStringLiteral("..."); });

        bool networkOpen = false;
        passOver([&] {
            need(network)->Open();
            networkOpen = true;
        });
        if (networkOpen) {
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
            passOver([&] {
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
                passOver([&] {
                    need(system)->Open();
                    systemOpen = true;
                });
            }
            if (systemOpen) {
                status([] { return QStringLiteral("Deregister commands..."); });
                CommandRegistration(m_context).DeregisterCommands(exhaustive, index == 1);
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
}

void PlugInRegistration::RemoveWindowsRegistration(bool showMessages)
{
    QString error;
    if (!startSelf(QStringLiteral("/unregserver"), error)) {
        if (showMessages)
            Prompt::tell(QStringLiteral("Plug-in ") + RegistrationTexts::programIdentifier() +
                             QStringLiteral(" deregistration as COM server failed\rVerify that there are not "
                                            "instances running\r") +
                             error,
                         RegistrationTexts::applicationTitle(), PromptIcon::Error);
        return;
    }
    const bool deleted = CRegistry().DeleteMachineKey(plugInKey());
    if (showMessages)
        Prompt::tell(QStringLiteral("Plug-in ") + RegistrationTexts::plugInName() +
                         (deleted ? QStringLiteral(" deregistered")
                                  : QStringLiteral(" does not exisit in the Windows registery")),
                     RegistrationTexts::plugInName(), PromptIcon::Information);
}
