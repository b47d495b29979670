#pragma once

#include <QString>

class RegistrationContext;

// Makes sure the resource catalog of the LonWorks folder knows the plug-in's resource sets
// (ResourceTable), at the end of command registration.
class CatalogRegistration
{
public:
    explicit CatalogRegistration(RegistrationContext &context);

    // Opens the catalog of "<LonWorks Path>\Types" for writing and, for every resource set it does not
    // know, adds the folder above the set's folder and refreshes the catalog. In a remote session the
    // user is advised to register the plug-in on the server too. False when "LonWorks Path" is empty or a
    // catalog call fails; an error raised on the way asks Abort/Retry/Ignore (application title).
    bool AddResourcesToCatalog();

    static QString remoteAdvice()
    {
        return QStringLiteral("register the same plug-in on the server so that the DRF can be installed "
                              "there, too. Failure to do so is not an error, but might lead to confusion "
                              "later");
    }

private:
    RegistrationContext &m_context;
};
