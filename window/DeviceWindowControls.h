#pragma once

#include "model/NvCpTable.h"

#include <QList>

class DevicePages;
class EventLog;
class QAction;
class QListWidget;
class QPushButton;
class QTimer;
class QWidget;

// The controls of the device window that the bindings work on. The window fills it; tests assemble
// the same controls without the window. Pointers are not owned; absent controls may be null.
struct DeviceWindowControls
{
    QWidget *window = nullptr;    // the main window: its background shows the output lock
    DevicePages *pages = nullptr; // SSTab1
    RawFields raw;                // txtNvi(0..2), txtNvo(0..12), txtCp(0..36)
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdCancel = nullptr;
    QList<QPushButton *> cmdSave; // cmdSave(0..3)
    QPushButton *cmdDiagramm = nullptr;
    QAction *mnuOptions = nullptr;
    QAction *mnuLense = nullptr;
    QListWidget *lst_Errors = nullptr;
    EventLog *EchLog = nullptr;
    QTimer *Timer1 = nullptr;
};
