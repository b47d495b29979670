/*
 * Registers the plug-in's commands as component applications in an LNS network, and removes them
 * again. RegisterCommands finds the device template for the plug-in's program ID, or imports it
 * when missing. For each supported command it then finds or creates the component application in
 * the collection chosen by the command's scope, updates its fields and settles the default action.
 * It finishes by recording the resources through CatalogRegistration. DeregisterCommands checks
 * the templates of every accepted model and removes this plug-in's applications through
 * DeregisterCommandAt, and can offer to delete templates that no device uses. The context supplies
 * the object server, the system, the command list and the status output.
 */
#include "CommandRegistration.h"

#include "CatalogRegistration.h"
#include "CommandNames.h"
#include "HexConversion.h"
#include "PlugInRegistration.h"
#include "RegistrationContext.h"
#include "RegistrationTexts.h"
#include "WalkDir.h"
#include "XifLocator.h"
#include "platform/core/LnsError.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/PromptService.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <optional>

namespace {

// Error number of an object that is missing where the routine needs one.
constexpr int ObjectMissing = 91;

// An application belongs to this plug-in only when its program identifier equals ours.
// Applications of other plug-ins in the same collection are left untouched.
bool isOurs(const lns::ComponentAppPtr &app)
{
    return app->ProgramIdentifier() == RegistrationTexts::programIdentifier();
}

// Looks a name up; a failed look-up counts as a free name.
template <typename Lookup> bool taken(Lookup &&lookup)
{
    try {
        // Any exception counts as "not found", so a collection that throws for an unknown name
        // still yields a free name.
        return lookup() != nullptr;
    } catch (...) {
        return false;
    }
}

// The base name or the first "base (n)" that the look-up does not find, n from 1 to 999; at most 1000
// look-ups, then "base (1000)" without one.
template <typename Lookup> QString firstFreeName(const QString &base, Lookup &&lookup)
{
    QString name = base;
    // For example, with "Config" and "Config (1)" both taken: the first pass finds "Config" taken,
    // the second finds "Config (1)" taken, and the third returns "Config (2)".
    for (int number = 1; number <= 1000; ++number) {
        if (!taken([&] { return lookup(name); }))
            break;
        name = base + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')');
    }
    return name;
}

} // namespace

CommandRegistration::CommandRegistration(RegistrationContext &context) : m_context(context) {}

// The key is the 14-character family followed by the model as two hexadecimal digits. This mirrors
// how a 16-character development ID is split below.
QString CommandRegistration::programIdKey(const QString &family, int model)
{
    return family + HexConversion::HexText(model, 2);
}

bool CommandRegistration::RegisterCommands()
{
    // Kept in an optional so failureReport can remove the hourglass before its message box
    // appears; otherwise it lasts until the function returns.
    std::optional<Hourglass> hourglass;
    hourglass.emplace();
    lns::ObjectServer &server = m_context.objectServer();
    // Stored in the context so CatalogRegistration can later decide whether to show the
    // remote-session advice.
    m_context.setRemoteSession(server.RemoteFlag());
    const QList<SupportedCommand> commands = m_context.supportedCommands();
    // With no commands there is nothing to register, and the catalog step is skipped as well.
    if (commands.isEmpty())
        return true;

    QString family;
    int model = WalkDir::AcceptedModelFirst;
    const QString development = m_context.developmentProgramId();
    // A 16-character development program ID supplies both the family (its first 14 characters) and
    // the model (its last two hex digits). Otherwise the family comes from the first command's
    // program ID, and the model is the first accepted one.
    if (development.size() == 16) {
        family = development.left(14);
        model = HexConversion::HexToInt(development.right(2));
    } else {
        family = commands.first().programId.left(14);
    }

    const lns::SystemPtr system = m_context.system();
    if (!system)
        throw LnsError(ObjectMissing, QStringLiteral("No network is open; set networkName first"),
                       RegistrationTexts::plugInName());
    const lns::DeviceTemplatesPtr templates = system->TemplateLibrary()->deviceTemplates();

    QStringList found;
    QString searchKey;
    // Runs once, for the selected model only. found receives the key when the library already
    // holds a template with it.
    for (int m = model; m <= model; ++m) {
        searchKey = programIdKey(family, m);
        try {
            // The look-up signals absence by throwing; its return value is not needed here.
            templates->FindByProgramId(searchKey);
            found.append(searchKey);
        } catch (...) {
            // A missing template is the normal sign that it has to be imported.
        }
    }

    QString message;
    try {
        // When no template exists, one is imported from the XIF located for the searched key. A
        // remote client may not add one, and each refusal below ends the run with a message and
        // false.
        if (found.isEmpty()) {
            if (m_context.remoteSession())
                return failureReport(hourglass, QString(),
                                     QStringLiteral("Remote client cannot add a template."));
            const QString xif = XifLocator(m_context).LocateXif(searchKey);
            if (xif.isEmpty())
                return failureReport(hourglass, QString(),
                                     QStringLiteral("Unable to find XIF file / create a template."));
            // The new template is named after the first command's templateName, with a number
            // added when that name is taken. An empty base stops the import.
            const QString name = UniqueTemplateName(commands.first().templateName, templates);
            if (name.isEmpty())
                return failureReport(hourglass, QString(),
                                     QStringLiteral("Could not create a unique template name."));
            lns::DeviceTemplatePtr created;
            try {
                created = templates->Add(name, 1);
                created->Import(xif);
            } catch (...) {
                // Read before the cleanup, because a throw during cleanup could replace the
                // current exception.
                const QString description = LnsError::describeCurrent();
                // Only the template made here is removed, never one of that name that was there before.
                if (created) {
                    try {
                        templates->Remove(created->Name());
                    } catch (...) {
                    }
                }
                return failureReport(hourglass, description,
                                     QStringLiteral("Could not import the external interface file ") + xif +
                                         QLatin1Char('.'));
            }
            // From here on the imported template's own program ID is used, which can differ from
            // the searched key.
            found.append(created->ProgramId());
        }

        // Asked at most once per command for the whole call.
        QList<QPair<QString, bool>> answers;
        // Every found template receives every supported command. Answers are keyed by appName, so
        // a later entry with the same name reuses the first answer, including the silent "no"
        // recorded when askDefault was off.
        for (const QString &key : std::as_const(found)) {
            const lns::DeviceTemplatePtr deviceTemplate = templates->FindByProgramId(key);
            for (const SupportedCommand &entry : commands) {
                const QString commandName = CommandNames::CommandName(entry.commandId);
                // A scope outside 1 to 4 gives no collection. That command is reported through
                // status and skipped, and message keeps the text in case a later exception ends
                // the run.
                const lns::ComponentAppsPtr collection = collectionFor(entry, deviceTemplate, system);
                if (!collection) {
                    message = QStringLiteral("ComponentApp was not created.");
                    m_context.status(QStringLiteral("Error adding command ") + commandName +
                                     QStringLiteral(" for Device Template ") + deviceTemplate->Name() +
                                     QStringLiteral(". \r\n") + message);
                    continue;
                }
                m_context.status(deviceTemplate->Name() + QStringLiteral("\r\nAdding command ") +
                                 commandName + QStringLiteral(" for ") +
                                 CommandNames::ObjectTypeName(static_cast<qint16>(entry.objectClassId)) +
                                 QStringLiteral(" objects..."));

                // The collection is searched from index 1 for an application of ours with the same
                // command id and object class. A new one is created only when none matches.
                lns::ComponentAppPtr app;
                const int count = collection->Count();
                for (int index = 1; index <= count && !app; ++index) {
                    const lns::ComponentAppPtr candidate = collection->Item(index);
                    if (isOurs(candidate) && candidate->commandId() == entry.commandId &&
                        candidate->objectClassId() == entry.objectClassId)
                        app = candidate;
                }
                if (!app)
                    app = CreateComponentApp(collection, entry);
                // CreateComponentApp has already told the user why. This throw reaches the outer
                // catch, which reports the failure.
                if (!app)
                    throw LnsError(ObjectMissing,
                                   QStringLiteral("The component application could not be added"),
                                   RegistrationTexts::plugInName());
                // These fields are also written on an existing application, so registering again
                // refreshes the description, version and manufacturer.
                app->setCommandId(entry.commandId);
                app->setDescription(entry.description);
                app->setVersion(RegistrationTexts::version());
                app->setManufacturerId(RegistrationTexts::manufacturerId());

                bool answer = false;
                bool known = false;
                for (const auto &[appName, given] : std::as_const(answers)) {
                    if (appName == entry.appName) {
                        answer = given;
                        known = true;
                        break;
                    }
                }
                if (!known) {
                    if (entry.askDefault)
                        answer = Prompt::ask(defaultQuestion(entry, deviceTemplate->Name()),
                                             RegistrationTexts::plugInName(), PromptButtons::YesNo,
                                             PromptIcon::Question) == PromptAnswer::Yes;
                    answers.append({entry.appName, answer});
                }
                // A "yes" makes this application the default and clears the default flag on each
                // application in the collection that is not ours, going through the keys from
                // Count down to 1. Other applications of ours keep their flag.
                if (answer) {
                    app->setDefaultAction(true);
                    for (int key = collection->Count(); key >= 1; --key) {
                        const lns::ComponentAppPtr other = collection->ItemByKey(key);
                        if (!isOurs(other))
                            other->setDefaultAction(false);
                    }
                } else {
                    app->setDefaultAction(false);
                }
                // Keeps the interface responsive between the LNS calls while a long command list
                // is processed.
                QCoreApplication::processEvents();
            }
        }
    } catch (...) {
        // Any exception from the template or application calls ends here. message is empty unless
        // a collection was missing earlier in the loop.
        return failureReport(hourglass, LnsError::describeCurrent(), message);
    }

    // The catalog step is repeated on Retry. Ignore still counts as success, and Abort returns
    // false after removing the hourglass.
    for (;;) {
        if (CatalogRegistration(m_context).AddResourcesToCatalog())
            break;
        const PromptAnswer answer = Prompt::ask(resourceFailureText(), RegistrationTexts::applicationTitle(),
                                                PromptButtons::AbortRetryIgnore, PromptIcon::Information);
        if (answer == PromptAnswer::Retry)
            continue;
        if (answer == PromptAnswer::Ignore)
            break;
        hourglass.reset();
        return false;
    }
    return true;
}

// The scope selects the owner: 1 is the object server, 2 the open system, 3 the device template,
// and 4 the named LonMark object in the template's interface.
lns::ComponentAppsPtr CommandRegistration::collectionFor(const SupportedCommand &entry,
                                                         const lns::DeviceTemplatePtr &deviceTemplate,
                                                         const lns::SystemPtr &system)
{
    switch (entry.scope) {
    case 1:
        return m_context.objectServer().componentApps();
    case 2:
        return system->componentApps();
    case 3:
        return deviceTemplate->componentApps();
    case 4:
        return deviceTemplate->Interface()->LonMarkObjects()->Item(entry.lonMarkObject)->componentApps();
    default:
        return nullptr;
    }
}

// Scopes 3 and 4 name the template, and the other scopes name the object type. For example, scope
// 3, command 13 and template "Valve" ask "Do you wish to make Configure the default action for
// Valve devices?".
QString CommandRegistration::defaultQuestion(const SupportedCommand &entry, const QString &templateName) const
{
    const QString start = QStringLiteral("Do you wish to make ") + CommandNames::CommandName(entry.commandId);
    switch (entry.scope) {
    case 3:
        return start + QStringLiteral(" the default action for ") + templateName +
               QStringLiteral(" devices?");
    case 4:
        return start + QStringLiteral(" the default action for the LonMark object ") + entry.lonMarkObject +
               QStringLiteral(" on ") + templateName + QStringLiteral(" devices?");
    default:
        return start + QStringLiteral(" the default action for ") +
               CommandNames::ObjectTypeName(static_cast<qint16>(entry.objectClassId)) +
               QStringLiteral(" objects?");
    }
}

// Always returns false, so a caller can return its result directly. The description and message go
// on separate lines even when one of them is empty.
bool CommandRegistration::failureReport(std::optional<Hourglass> &hourglass, const QString &description,
                                        const QString &message)
{
    hourglass.reset();
    Prompt::tell(description + QStringLiteral("\r\n") + message, RegistrationTexts::applicationTitle(),
                 PromptIcon::Error);
    return false;
}

lns::ComponentAppPtr CommandRegistration::CreateComponentApp(const lns::ComponentAppsPtr &collection,
                                                             const SupportedCommand &entry)
{
    // The application name gets a number when it is taken in this collection, for example "Monitor
    // (1)". A look-up by name is the test.
    const QString name =
        firstFreeName(entry.appName, [&](const QString &candidate) { return collection->Item(candidate); });
    try {
        return collection->Add(name, RegistrationTexts::programIdentifier(),
                               static_cast<qint16>(entry.objectClassId));
    } catch (const LnsError &error) {
        Prompt::tell(QString::number(error.number()) + error.description(),
                     RegistrationTexts::applicationTitle());
    } catch (const std::exception &error) {
        Prompt::tell(QString::fromLocal8Bit(error.what()), RegistrationTexts::applicationTitle());
    }
    return nullptr;
}

QString CommandRegistration::UniqueTemplateName(const QString &base, const lns::DeviceTemplatesPtr &templates)
{
    // An empty base means no name can be made, and the caller reports that to the user.
    if (base.isEmpty())
        return QString();
    return firstFreeName(base, [&](const QString &candidate) { return templates->Item(candidate); });
}

// Ends quietly when there are no commands, no system, or the template library cannot be reached.
void CommandRegistration::DeregisterCommands(bool exhaustive, bool firstNetwork)
{
    Hourglass hourglass;
    const QList<SupportedCommand> commands = m_context.supportedCommands();
    if (commands.isEmpty())
        return;
    const QString family = commands.first().programId.left(14);
    lns::DeviceTemplatesPtr templates;
    try {
        const lns::SystemPtr system = m_context.system();
        if (!system)
            return;
        templates = system->TemplateLibrary()->deviceTemplates();
    } catch (...) {
        return;
    }

    QStringList found;
    // Unlike registration, every model of the family from AcceptedModelFirst to AcceptedModelLast
    // is checked.
    for (int model = WalkDir::AcceptedModelFirst; model <= WalkDir::AcceptedModelLast; ++model) {
        const QString key = programIdKey(family, model);
        try {
            templates->FindByProgramId(key);
            found.append(key);
        } catch (...) {
        }
    }

    try {
        for (const QString &key : std::as_const(found)) {
            const lns::DeviceTemplatePtr deviceTemplate = templates->FindByProgramId(key);
            for (const SupportedCommand &entry : commands) {
                // Scope-1 applications sit on the object server rather than in the network, so
                // they are removed only when firstNetwork is set.
                if (firstNetwork || entry.scope != 1)
                    DeregisterCommandAt(entry.scope, entry.commandId, deviceTemplate->ProgramId(),
                                        entry.lonMarkObject);
            }
        }
        // Also removes this plug-in's command 50 ("Register") from the system collection, whether
        // or not it is in the command list.
        DeregisterCommandAt(2, 50, QString(), QString());

        // Template removal is offered only for an exhaustive run with progress shown, and only for
        // a template whose device count is zero. A template that cannot be read is skipped.
        if (exhaustive && PlugInRegistration::ShowProgress) {
            for (const QString &key : std::as_const(found)) {
                QString name;
                int devices = -1;
                try {
                    const lns::DeviceTemplatePtr deviceTemplate = templates->FindByProgramId(key);
                    name = deviceTemplate->Name();
                    devices = deviceTemplate->AppDevices()->Count();
                } catch (...) {
                    continue;
                }
                if (devices != 0)
                    continue;
                QCoreApplication::processEvents();
                const PromptAnswer answer = Prompt::ask(
                    QStringLiteral("The device template '") + name +
                        QStringLiteral(
                            "' is no longer referenced by any device in the current network. Do you "
                            "want to remove the device template from the template library?"),
                    RegistrationTexts::applicationTitle(), PromptButtons::YesNo, PromptIcon::Warning);
                if (answer != PromptAnswer::Yes)
                    continue;
                try {
                    templates->Remove(name);
                } catch (...) {
                    Prompt::tell(QStringLiteral("Unable to remove the device template: ") + name,
                                 RegistrationTexts::applicationTitle(), PromptIcon::Error);
                }
            }
        }
    } catch (...) {
        // Deregistration never reports LNS errors; what could not be removed stays.
    }
}

// Returns quietly when the collection cannot be reached. A failure on one item is swallowed so the
// remaining items are still tried.
void CommandRegistration::DeregisterCommandAt(int scope, qint32 commandId, const QString &templateKey,
                                              const QString &lonMarkObject)
{
    lns::ComponentAppsPtr collection;
    int count = 0;
    try {
        // Scopes 3 and 4 find the template by templateKey, and scope 4 also selects the LonMark
        // object by name.
        const lns::SystemPtr system = m_context.system();
        switch (scope) {
        case 1:
            collection = m_context.objectServer().componentApps();
            break;
        case 2:
            collection = system->componentApps();
            break;
        case 3:
        case 4: {
            const lns::DeviceTemplatePtr deviceTemplate =
                system->TemplateLibrary()->deviceTemplates()->FindByProgramId(templateKey);
            collection =
                scope == 3
                    ? deviceTemplate->componentApps()
                    : deviceTemplate->Interface()->LonMarkObjects()->Item(lonMarkObject)->componentApps();
            break;
        }
        default:
            return;
        }
        count = collection->Count();
    } catch (...) {
        return;
    }
    // From the end, so a removal does not shift the items still to be looked at.
    for (int index = count; index >= 1; --index) {
        try {
            const lns::ComponentAppPtr app = collection->Item(index);
            if (!isOurs(app) || app->commandId() != commandId)
                continue;
            if (PlugInRegistration::ShowProgress)
                m_context.status(templateKey + QStringLiteral("\r\nDeregister Command ") +
                                 QString::number(commandId) + QStringLiteral("..."));
            collection->Remove(index);
        } catch (...) {
        }
    }
}
