#pragma once

#include "platform/ui/PromptService.h"

#include <QString>
#include <QtPlugin>
#include <functional>

class DevicePages;
class QWidget;

// What the trend diagram needs of the plug-in around it: the device window's display fields it samples,
// the flow unit they show, the object name for its caption, the INI file of its settings, and the
// plug-in's message boxes and file dialog.
struct TrendDiagramContext
{
    DevicePages *fields = nullptr;
    qint16 flowUnit = 0;
    QString objectName;
    QString iniFile;
    std::function<void(const QString &text, PromptIcon icon)> tell;
    std::function<QString(const FileRequest &request)> chooseFile;
};

// The trend diagram lives in a module of its own (it brings the chart library and what that needs);
// the module hands out this factory. The diagram window it creates is a top-level window of its own.
class TrendDiagramFactory
{
public:
    virtual ~TrendDiagramFactory() = default;
    // Loads a diagram window (not shown) for the context.
    virtual QWidget *create(const TrendDiagramContext &context, QWidget *parent) = 0;
    // DiagramOpen: a diagram window is open (from its load until it is about to close).
    virtual bool diagramOpen() const = 0;
};

#define TrendDiagramFactory_iid "ZX01.TrendDiagramFactory/1.0"
Q_DECLARE_INTERFACE(TrendDiagramFactory, TrendDiagramFactory_iid)
