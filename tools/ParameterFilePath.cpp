/*
 * Builds a device's parameter file path step by step and raises a progress mark after each step.
 * When a step fails, by an early return or by an exception, the mark shows how far it got.
 */
#include "ParameterFilePath.h"

#include "platform/core/LnsPaths.h"

ParameterPathResult ParameterFilePath::workOut(const ParameterPathSource &source)
{
    ParameterPathResult result;
    int &mark = result.mark;
    // A throw from the LonWorks path reader leaves mark 0; a throw from the subnet or node reader
    // leaves mark 7.
    try {
        const QString lonWorksPath = source.lonWorksPath ? source.lonWorksPath() : QString();
        mark = 1;
        const QString root = LnsPaths::drawingsFolder(lonWorksPath);
        if (root.isEmpty())
            return result;
        mark = 2;

        const QString &name = source.objectName;
        const qsizetype last = name.lastIndexOf(QLatin1Char('/'));
        mark = 3;
        // The "/" before the last one; a name that starts with its only "/" has none.
        const qsizetype before = last > 0 ? name.lastIndexOf(QLatin1Char('/'), last - 1) : -1;
        mark = 4;
        // A name without "/" fails here, after marks 3 and 4 are already set.
        if (last < 0)
            return result;
        // For "net/hood/box": last is 8, before is 3, A is mid(4, 4) = "hood" and B is "box". For
        // "x/y", before is -1 and A is "x".
        const QString elementA = name.mid(before + 1, last - before - 1);
        mark = 5;
        const QString elementB = name.mid(last + 1);
        mark = 6;

        const QString folder = LnsPaths::childPath(root, source.networkName);
        if (folder.isEmpty())
            return result;
        mark = 7;

        const int subnet = source.subnetId ? source.subnetId() : 0;
        const int node = source.nodeId ? source.nodeId() : 0;
        const QString fileName = source.networkName + QLatin1Char('_') + elementA + QLatin1Char('_') +
                                 elementB + QLatin1Char('_') + QString::number(subnet) + QLatin1Char('_') +
                                 QString::number(node) + QStringLiteral(".txt");
        const QString path = LnsPaths::childPath(folder, fileName);
        if (path.isEmpty())
            return result;
        mark = 8;
        result.path = path;
        mark = 9;
    } catch (...) {
        // The mark in force tells where it ended.
        result.path.clear();
    }
    return result;
}

QString ParameterFilePath::errorText(int mark)
{
    return QStringLiteral("error in Form_Activate - lLine: ") + QString::number(mark);
}
