#include "Framework.h"

#include "platform/registry/CRegistry.h"

namespace Framework {

QList<SupportedCommand> &SupportedCommands()
{
    static QList<SupportedCommand> table;
    return table;
}

QList<ResourceEntry> &ResourceTable()
{
    static QList<ResourceEntry> table;
    return table;
}

void FillSupportedCommands()
{
    SupportedCommands() = {SupportedCommand{
        13, 7, QStringLiteral("KELM Quorvalent Zephyrax01"), QStringLiteral("Configure Zephyrax01"), false, 3,
        QStringLiteral("9000B3500A040440"), QStringLiteral("KELM ZX01"), QString()}};
}

void FillResourceTable()
{
    const QString lonWorksPath =
        CRegistry().MachineSetting(QStringLiteral("SOFTWARE\\LonWorks"), QStringLiteral("LonWorks Path"));
    ResourceTable() = {
        ResourceEntry{lonWorksPath + QStringLiteral("\\types\\User\\Vorivovi Kelm GmbH\\Vorivovi Kelm GmbH"),
                      QStringLiteral("9000B3500A040400"), 3}};
}

} // namespace Framework
