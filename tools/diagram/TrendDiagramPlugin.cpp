/*
 * Hands out diagram windows and reports the window class's static open flag.
 */
#include "TrendDiagramPlugin.h"

#include "frmDiagramm.h"

QWidget *TrendDiagramPlugin::create(const TrendDiagramContext &context, QWidget *parent)
{
    return new frmDiagramm(context, parent);
}

bool TrendDiagramPlugin::diagramOpen() const
{
    return frmDiagramm::DiagramOpen;
}
