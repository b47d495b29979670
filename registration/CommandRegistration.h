#pragma once

#include "model/SupportedCommand.h"
#include "platform/lns/LnsObjectServer.h"
#include "platform/ui/Hourglass.h"

#include <QString>
#include <optional>

class RegistrationContext;

// The plug-in's commands in the open network: the device template of its program ID (imported from the
// XIF when the template library lacks it) and one component application per supported command, in the
// collection its scope names; and their removal again.
class CommandRegistration
{
public:
    explicit CommandRegistration(RegistrationContext &context);

    // Command 50. True when the commands (and the resources) are registered or the user chose Ignore;
    // false after a failure that was reported in a box, or Abort. Errors before the template library is
    // reached (no network open, a DevelopmentProgramId whose model is not hexadecimal: error 5) are
    // thrown to the caller.
    bool RegisterCommands();
    // Command 51, and deregistration per network: removes the plug-in's component applications of every
    // supported command (scope 1 only with firstNetwork) and of command 50 in the system; in exhaustive
    // mode with progress shown, offers to remove templates that no device uses. Never throws.
    void DeregisterCommands(bool exhaustive, bool firstNetwork);
    // Removes the plug-in's component applications of one command from the collection of a scope
    // (1 object server, 2 system, 3 the template of the key, 4 a LonMark object of that template).
    void DeregisterCommandAt(int scope, qint32 commandId, const QString &templateKey,
                             const QString &lonMarkObject);

    // Adds a component application for the entry, named appName, or "appName (n)" when that is taken.
    // A failed Add shows the error number followed by its description and gives null.
    lns::ComponentAppPtr CreateComponentApp(const lns::ComponentAppsPtr &collection,
                                            const SupportedCommand &entry);
    // The base name, or "base (n)" for the first free n up to 999 ("base (1000)" unchecked when all are
    // taken); empty only for an empty base.
    static QString UniqueTemplateName(const QString &base, const lns::DeviceTemplatesPtr &templates);

    // The program ID key of a family and a model ("9000B3500A0404" and 0x40 give "9000B3500A040440").
    static QString programIdKey(const QString &family, int model);

    static QString resourceFailureText()
    {
        return QStringLiteral("Unable to add the resources listed in the ResourceTable to the catalog");
    }

private:
    lns::ComponentAppsPtr collectionFor(const SupportedCommand &entry,
                                        const lns::DeviceTemplatePtr &deviceTemplate,
                                        const lns::SystemPtr &system);
    // Restores the pointer, shows the error's description and the message (error icon, application
    // title); false.
    static bool failureReport(std::optional<Hourglass> &hourglass, const QString &description,
                              const QString &message);
    QString defaultQuestion(const SupportedCommand &entry, const QString &templateName) const;

    RegistrationContext &m_context;
};
