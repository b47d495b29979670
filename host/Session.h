#pragma once

#include "platform/lns/LnsObjectServer.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class fMain;

// The process-wide session: the object server, the main window (which takes the object server over
// when it is built), the open network and system, and the flags and names that go with them. All of it
// lives on the user-interface thread until EndPlugIn; every automation instance shares it.
//
// The main window is built when something first needs it (a device command, Visible, the window's
// geometry), not when the first instance is created: a director that only registers or opens a network
// never waits for it, and an idle plug-in does not hold it.
class Session
{
public:
    using ObjectServerFactory = std::function<std::unique_ptr<lns::ObjectServer>()>;

    static Session &instance();

    // The main window, created hidden (its load runs) on first use; it takes over the object server.
    fMain *MainWindow();
    // The object server: the main window's, or one made from the factory (kept by the session until a
    // main window takes it over). Sets TheObjectServer.
    lns::ObjectServer *ObjectServer();
    // The main window if it exists, else nullptr; creates nothing.
    fMain *existingMainWindow() const;
    bool mainWindowVisible() const;

    // Where new object servers come from: the embedded object server (platform/lns) unless replaced.
    static void setObjectServerFactory(ObjectServerFactory factory);
    static std::unique_ptr<lns::ObjectServer> createObjectServer();

    // The object server (owned by the main window once there is one).
    lns::ObjectServer *TheObjectServer = nullptr;
    bool ObjectServerOpen = false;
    lns::NetworkPtr TheNetwork;
    lns::SystemPtr TheSystem;
    bool NetworkOpen = false;
    QString CurrentNetworkName;
    // The object name of the last dispatched command and its "/"-separated elements.
    QString CurrentObjectName;
    QStringList ObjectPath;

    // Drops the main window (closed by EndPlugIn) and the object server from the session.
    void forgetMainWindow();

private:
    Session() = default;

    QPointer<fMain> m_mainWindow;
    // The object server before a main window took it over.
    std::unique_ptr<lns::ObjectServer> m_serverWithoutWindow;
};
