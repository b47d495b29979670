#pragma once

#include "Framework.h"
#include "platform/core/ProductVersion.h"

#include <QString>
#include <functional>

// The automation class that directors drive. Every instance shares one session (Session): one main
// window, one object server, one open network. Creating an instance runs Initialize, destroying it
// runs Terminate. Failures are thrown as LnsError(number, description, Source).
//
// Members are declared in the order of the class's automation interface.
class LNSPlugInAPI
{
public:
    static QString Source() { return QStringLiteral("KELM Zephyrax01"); }
    // The automation error of a call refused while other work runs: the director may try again. A
    // number of its own, after the others (20000..20006), so it is never taken for a real failure.
    static constexpr int BusyError = 20007;
    static QString busyText()
    {
        return QStringLiteral("Plug-in is busy; try again when the current work has finished");
    }

    // What a matched command hands on: the device session resolves the target from objectName and
    // runs on it. An error it throws reaches the director unchanged.
    struct DispatchRequest
    {
        int tableIndex = 0; // index of the matched entry of SupportedCommands
        qint32 commandId = 0;
        qint16 objectClassId = 0;
        QString objectName;
    };
    using CommandDispatcher = std::function<void(const DispatchRequest &)>;
    // Installs another handler of matched commands (tests); an empty one restores the default, the
    // device session (CommandDispatch::Dispatch).
    static void setCommandDispatcher(CommandDispatcher dispatcher);

    LNSPlugInAPI();
    ~LNSPlugInAPI();
    LNSPlugInAPI(const LNSPlugInAPI &) = delete;
    LNSPlugInAPI &operator=(const LNSPlugInAPI &) = delete;

    void SendCommand(qint32 commandId, qint16 objectClassId, const QString &objectName);
    bool Visible() const;
    void setVisible(bool visible);
    QString networkName() const;
    void setNetworkName(const QString &name);
    QString NetworkInterfaceName() const { return m_networkInterfaceName; }
    void setNetworkInterfaceName(const QString &name);
    bool Remote() const;
    void setRemote(bool remote);
    qint32 Height() const;
    void setHeight(qint32 pixels);
    qint32 Width() const;
    void setWidth(qint32 pixels);
    qint32 Left() const;
    void setLeft(qint32 pixels);
    bool Minimized() const;
    void setMinimized(bool minimized);
    QString ManufacturerID() const { return QStringLiteral("179"); }
    void setManufacturerID(const QString &value);
    QString ManufacturerName() const { return QStringLiteral("Rede. Kelm GmbH"); }
    void setManufacturerName(const QString &value);
    QString LcaVersion() const { return QStringLiteral("3.0"); }
    void setLcaVersion(const QString &value);
    QString Version() const { return ProductVersion::text(); }
    void setVersion(const QString &value);
    qint32 Top() const;
    void setTop(qint32 pixels);
    QString Name() const { return Source(); }
    void setName(const QString &value);
    QString DevelopmentProgramId() const;
    void setDevelopmentProgramId(const QString &value);
    // The process-wide DevelopmentProgramId, for command registration.
    static QString currentDevelopmentProgramId();

    // Opens the object server, the named network and its first system (behind setNetworkName).
    void OpenNetwork(const QString &name);

    // Live instances in the process.
    static qint64 DirectorCount();

    // Geometry conversion: the window keeps its geometry in twips; twips per pixel is 1440 divided
    // by the screen's logical DPI.
    static double twipsPerPixelX();
    static double twipsPerPixelY();
    // Twips to pixels, rounded to the nearest whole number with ties to even.
    static qint32 pixelsFromTwips(double twips, double twipsPerPixel);

private:
    // While other work runs (ExclusiveWork), SendCommand and every property set are refused with
    // BusyError "Plug-in is busy; ..."; reads are answered.
    static void requireIdle();
    void Initialize();
    void Terminate();
    [[noreturn]] static void raiseReadOnly();
    // Left and Top may only be set while the window state is normal.
    static void requireNormalState();

    QString m_networkInterfaceName;
};
