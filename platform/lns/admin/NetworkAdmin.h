#pragma once

#include "FaultInjector.h"
#include "platform/lns/database/NetworkDatabase.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

namespace lns {

// Administration of the network database outside the LNS object model: what an installation tool
// does (networks, subsystems, devices, template imports, device states), the inputs of simulated
// devices, and the demo site. Used by `lns db`, `lns sim` and tests. Every change is one transaction.
// It works on the machine's network database: the site server when one is set, else the file below
// the LonWorks folder (DatabaseLocation).
class NetworkAdmin
{
public:
    struct DeviceSpec
    {
        QString name;
        QString programId;
        QString templateName; // empty: the template of the program ID, if there is one
        QString neuronId;
        QString description;
        QString channel = QStringLiteral("Channel 1");
        QString appImagePath;
        QString selfDocumentation;
        int subnetId = 0;
        int nodeId = 0;
        int state = 2;
        bool commissioned = false;
        bool testAnswers = true;
    };

    struct DeviceRef
    {
        qint64 networkId = 0;
        qint64 systemId = 0;
        qint64 subsystemId = 0;
        qint64 deviceId = 0;
        QString programId;
    };

    struct DeviceRow
    {
        QString subsystem;
        QString name;
        QString programId;
        QString templateName;
        QString neuronId;
        int subnetId = 0;
        int nodeId = 0;
        int state = 0;
        bool commissioned = false;
        bool testAnswers = false;
    };

    struct TemplateRow
    {
        QString name;
        QString programId;
        int nvCount = 0;
        int cpCount = 0;
        int deviceCount = 0;
    };

    // A component application that the network's directors see: the object server's (place "server"),
    // the system's ("system"), a device template's ("template:<template>") or a LonMark object's
    // ("object:<template>/<object>").
    struct ComponentAppRow
    {
        QString place;
        QString name;
        QString programIdentifier;
        int commandId = 0;
        int objectClassId = 0;
        QString description;
        QString version;
        QString manufacturerId;
        bool defaultAction = false;
    };

    // The inputs of a simulated controller (sim_inputs).
    struct Inputs
    {
        bool sash = false, motion = true, di1 = false, di2 = false, pressureSwitch = false;
        qint64 vmaxPressedAt = 0; // ms since the epoch; 0 when the key is not in force
        bool faultAutoZero = false, faultMdt = false, faultVelocitySensor = false,
             faultReferenceSwitch = false;
    };

    explicit NetworkAdmin(const QString &lonWorksFolder = NetworkDatabase::lonWorksFolder());

    const QString &lonWorksFolder() const { return m_lonWorksFolder; }
    NetworkDatabase &db() { return m_db; }
    FaultInjector &faults() { return m_faults; }

    // Creating is idempotent: an existing object is returned as it is. A network also gets its folder
    // below the LonWorks folder and its drawings folder (Lm/Drawings/<network> beside the LonWorks
    // folder, for the plug-ins' parameter files), which is made again when it is missing.
    qint64 ensureNetwork(const QString &name);
    qint64 ensureSubsystem(const QString &network, const QString &subsystem);
    qint64 ensureNetworkInterface(const QString &name);
    qint64 ensureTemplate(const QString &network, const QString &name);
    // Adds the device or updates every property of an existing one.
    DeviceRef putDevice(const QString &network, const QString &subsystem, const DeviceSpec &spec);
    // Imports a XIF into a template of the network's library (the template is created when missing).
    // With convert, a missing XFB beside the XIF is written first.
    void importTemplate(const QString &network, const QString &templateName, const QString &xifPath,
                        bool convert);

    void setNetworkMode(const QString &network, int mode);
    void setDeviceState(const DeviceRef &device, int state);
    void setCommissionStatus(const DeviceRef &device, bool commissioned);
    void setTestAnswers(const DeviceRef &device, bool answers);

    QStringList networks() const;
    QStringList subsystems(const QString &network) const;
    QStringList networkInterfaces() const;
    QList<DeviceRow> devices(const QString &network) const;
    QList<TemplateRow> templates(const QString &network) const;
    // Server, system, template and LonMark object applications, in that order, each by owner and age.
    QList<ComponentAppRow> componentApps(const QString &network) const;
    int networkMode(const QString &network) const;
    QString folderPath(const QString &network) const;
    // Where the parameter files of a network's devices go: the LonWorks folder's path up to its
    // "/LonWorks" element, then "/Lm/Drawings/<network>" (empty when the path has no such element).
    QString drawingsFolder(const QString &network) const;

    // The id of a network; throws LnsError when there is none of that name.
    qint64 networkId(const QString &name) const;

    // "NETWORK/SUBSYSTEM/DEVICE"; throws LnsError when a part is missing.
    DeviceRef findDevice(const QString &path) const;
    DeviceRef findDevice(const QString &network, const QString &subsystem, const QString &device) const;

    Inputs inputs(const DeviceRef &device) const;
    // Input names: sash, motion, di1, di2, pressure-switch, vmax, auto-zero, mdt, velocity-sensor,
    // reference-switch. vmax 1 presses the key now, 0 ends its emergency operation.
    void setInput(const DeviceRef &device, const QString &input, bool on);
    static QStringList inputNames();

    // The demo site: network "Lab2" with subsystem "Floor3" and the devices "Hood7" (commissioned,
    // configured online), "Hood8" (configured offline) and "Hood9" (not commissioned), all with the
    // template "KELM ZX01" imported from the given Zx01.xif; network "Lab3" with an empty template
    // library; network interfaces "LON1" and "Internet". Running it again changes nothing more.
    void createDemoSite(const QString &xifPath);

private:
    void ensureDrawingsFolder(const QString &network) const;
    qint64 systemId(const QString &network) const;

    QString m_lonWorksFolder;
    NetworkDatabase m_db;
    FaultInjector m_faults;
};

} // namespace lns
