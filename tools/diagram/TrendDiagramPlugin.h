#pragma once

#include "tools/TrendDiagramFactory.h"

#include <QObject>

// The entry of the diagram module: the factory the tools layer finds when it loads the module.
class TrendDiagramPlugin : public QObject, public TrendDiagramFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TrendDiagramFactory_iid)
    Q_INTERFACES(TrendDiagramFactory)
public:
    QWidget *create(const TrendDiagramContext &context, QWidget *parent) override;
    bool diagramOpen() const override;
};
