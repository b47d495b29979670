/*
 * Turns numeric command ids and object class ids into the display names used in registration
 * status lines and prompts. Command ids are looked up in a hash of the known commands, which is
 * built on the first call. Object class ids index a fixed array in which the position is the id.
 * Ids missing from either table fall back to a generated "Custom" text, so both functions always
 * return a non-empty string.
 */
#include "CommandNames.h"

#include <QHash>

QString CommandNames::CommandName(qint32 commandId)
{
    // A function-local static, so it is built once on the first call. The ids have gaps (3 to 9,
    // 16 to 19, 24 to 29 and so on), and every gap falls back to the custom text below.
    static const QHash<qint32, QString> names = {
        {1, QStringLiteral("New")},
        {2, QStringLiteral("Edit Source")},
        {10, QStringLiteral("Build Image")},
        {11, QStringLiteral("Commission")},
        {12, QStringLiteral("Load")},
        {13, QStringLiteral("Configure")},
        {14, QStringLiteral("Calibrate")},
        {15, QStringLiteral("Connect")},
        {20, QStringLiteral("Browse")},
        {21, QStringLiteral("Monitor")},
        {22, QStringLiteral("Control")},
        {23, QStringLiteral("Report")},
        {30, QStringLiteral("Online")},
        {31, QStringLiteral("Offline")},
        {32, QStringLiteral("Reset")},
        {33, QStringLiteral("Test")},
        {34, QStringLiteral("Wink")},
        {40, QStringLiteral("Uninstall")},
        {41, QStringLiteral("Replace")},
        {50, QStringLiteral("Register")},
        {60, QStringLiteral("Recover")},
        {61, QStringLiteral("Monitor Recovery")},
        {70, QStringLiteral("Security Level")},
    };
    const auto found = names.constFind(commandId);
    if (found != names.constEnd())
        return *found;
    // For example, 99 gives "Custom command 99". A negative id keeps its minus sign, so -5 gives
    // "Custom command -5".
    return QStringLiteral("Custom command ") + QString::number(commandId);
}

QString CommandNames::ObjectTypeName(qint16 objectClassId)
{
    // The position in this array is the object class id: 0 is "Object Server", 7 is "Application
    // Device" and 52 is "Recovery Status". Inserting or removing an entry shifts every later id,
    // and the null entry keeps 50 onward in place.
    static const char *const names[] = {"Object Server",
                                        "Network",
                                        "Networks",
                                        "System",
                                        "Systems",
                                        "Subsystem",
                                        "Subsystems",
                                        "Application Device",
                                        "Application Devices",
                                        "Router",
                                        "Routers",
                                        "Router Side",
                                        "Channel",
                                        "Channels",
                                        "Network Interface",
                                        "Network Interfaces",
                                        "Subnet",
                                        "Subnets",
                                        "Connections",
                                        "Interface",
                                        "Interfaces",
                                        "Template Library",
                                        "Network Variable",
                                        "Network Variables",
                                        "Message Tag",
                                        "Message Tags",
                                        "Configuration Property",
                                        "Configuration Properties",
                                        "LonMark Object",
                                        "LonMark Objects",
                                        "Component Application",
                                        "Component Applications",
                                        "Hardware Template",
                                        "Hardware Templates",
                                        "Build Template",
                                        "Build Templates",
                                        "Device Template",
                                        "Device Templates",
                                        "Program Template",
                                        "Program Templates",
                                        "Network Service Device",
                                        "Network Service Devices",
                                        "Connection Description Template",
                                        "Connection Description Templates",
                                        "Error",
                                        "LonMark Alarm",
                                        "Object Status",
                                        "Network Variable Field",
                                        "Detail Info",
                                        nullptr, // 49 has no name
                                        "Extension",
                                        "Extensions",
                                        "Recovery Status"};
    // This gives 53 here, so ids from 53 upward take the custom text.
    constexpr int count = static_cast<int>(sizeof(names) / sizeof(names[0]));
    // The range test rejects negative ids before the array is indexed. The null test sends 49, the
    // hole in the table, to the custom text.
    if (objectClassId >= 0 && objectClassId < count && names[objectClassId])
        return QLatin1String(names[objectClassId]);
    // The number as text, with the blank a non-negative number carries in front.
    const QString number = objectClassId >= 0 ? QStringLiteral(" ") + QString::number(objectClassId)
                                              : QString::number(objectClassId);
    // For example, 49 gives "Custom ID =  49" with two blanks, 60 gives "Custom ID =  60" and -3
    // gives "Custom ID = -3".
    return QStringLiteral("Custom ID = ") + number;
}
