#pragma once

#include <QString>
#include <functional>

// What the path rule of the parameter file reads. The readers may throw (the registry, the device);
// an exception ends the rule at the progress mark in force.
struct ParameterPathSource
{
    std::function<QString()> lonWorksPath; // the machine's "LonWorks Path"
    QString objectName;                    // CurrentObjectName: elements separated by "/"
    QString networkName;                   // CurrentNetworkName
    std::function<int()> subnetId;         // of the device
    std::function<int()> nodeId;
};

struct ParameterPathResult
{
    QString path; // empty when the rule failed
    int mark = 0; // the last progress mark passed: 9 when the path was worked out
    bool ok() const { return !path.isEmpty(); }
};

// Where the parameter file of a device lies: <drawings
// folder>/<network>/<network>_<A>_<B>_<subnet>_<node>.txt, the drawings folder worked out from the "LonWorks
// Path" (LnsPaths::drawingsFolder), A and B the last two elements of the object name (with one "/" only, A is
// the text before it). The steps pass the progress marks 1 (LonWorks path read) to 9 (path complete) that an
// error message names. A network name that is not a safe folder name fails at mark 6; a file name that would
// not stay in the network's folder fails at mark 7.
class ParameterFilePath
{
public:
    ParameterFilePath() = delete;

    static ParameterPathResult workOut(const ParameterPathSource &source);
    // "error in Form_Activate - lLine: " and the mark.
    static QString errorText(int mark);
};
