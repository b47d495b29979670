#pragma once

#include "platform/lns/LnsObjectServer.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class fMain;

// The process-wide session: the main window with its object server, the open network and system,
// and the flags and names that go with them. All of it lives on the user-interface thread until
// EndPlugIn; every automation instance shares it.
class Session
{
public:
    using ObjectServerFactory = std::function<std::unique_ptr<lns::ObjectServer>()>;

    static Session &instance();

    // The main window, created hidden (its load runs) with an object server from the factory on
    // first use.
    fMain *MainWindow();
    // The main window if it exists, else nullptr; creates nothing.
    fMain *existingMainWindow() const;
    bool mainWindowVisible() const;

    // Where new object servers come from: the embedded object server (platform/lns) unless replaced.
    static void setObjectServerFactory(ObjectServerFactory factory);
    static std::unique_ptr<lns::ObjectServer> createObjectServer();

    // The object server of the main window (owned by the window).
    lns::ObjectServer *TheObjectServer = nullptr;
    bool ObjectServerOpen = false;
    lns::NetworkPtr TheNetwork;
    lns::SystemPtr TheSystem;
    bool NetworkOpen = false;
    QString CurrentNetworkName;
    // The object name of the last dispatched command and its "/"-separated elements.
    QString CurrentObjectName;
    QStringList ObjectPath;

    // Drops the main window (closed by EndPlugIn) and its object server from the session.
    void forgetMainWindow();

private:
    Session() = default;

    QPointer<fMain> m_mainWindow;
};
