#pragma once

#include "platform/core/ProductVersion.h"

#include <QString>

// The names and titles the registration routines show and write.
class RegistrationTexts
{
public:
    // The plug-in's name: the title of its questions and the name of its registry record.
    static QString plugInName() { return QStringLiteral("KELM Zephyrax01"); }
    // The automation server's program identifier (also its bus name).
    static QString programIdentifier() { return QStringLiteral("ZX01.LNSPlugInAPI"); }
    // The title of boxes that give none of their own.
    static QString applicationTitle() { return QStringLiteral("LNS Device Plug-in"); }
    // The plug-in's version, registered and compared with what is registered: the product's version.
    static QString version() { return ProductVersion::text(); }
    static QString manufacturerId() { return QStringLiteral("179"); }
    static QString manufacturerName() { return QStringLiteral("Rede. Kelm GmbH"); }
};
