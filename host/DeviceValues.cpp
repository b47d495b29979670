#include "DeviceValues.h"

#include "model/NvCpTable.h"
#include "platform/core/LnsError.h"

QStringList DeviceValues::read(const lns::AppDevicePtr &device)
{
    const lns::InterfacePtr deviceInterface = device->Interface();
    const lns::NetworkVariablesPtr variables = deviceInterface->NetworkVariables();
    const lns::ConfigPropertiesPtr properties = deviceInterface->ConfigProperties();
    const NvCpTable table;
    QStringList values;
    for (const NvCpRecord &record : table) {
        try {
            values.append(record.kind == NvCpKind::Cp ? properties->ItemByKey(record.lnsKey)->Value()
                                                      : variables->ItemByKey(record.lnsKey)->Value());
        } catch (const LnsError &error) {
            if (record.kind != NvCpKind::Nvo)
                throw LnsError(error.number(),
                               QStringLiteral("%1 cannot be read: %2").arg(record.name, error.description()));
            values.append(QStringLiteral("(not read: %1)").arg(error.description()));
        }
    }
    return values;
}
