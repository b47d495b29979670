#pragma once

#include "platform/xif/XifDocument.h"

#include <QString>

namespace lns {

class NetworkDatabase;

// Builds a device template's interface (network variables, configuration properties with their
// defaults, LonMark objects) from a device interface file. As LNS does, it needs the compiled form
// (XFB) beside the XIF and reads the interface from it.
class TemplateImporter
{
public:
    // The compiled document of a XIF path ("\"-paths allowed); throws LnsError (ImportFailed) naming
    // the missing or unreadable file.
    static XifDocument readCompiled(const QString &xifPath);
    // Replaces the template's interface and program ID in one transaction. Component applications of
    // LonMark objects that are still there are kept.
    static void importInto(NetworkDatabase &db, qint64 templateId, const XifDocument &doc,
                           const QString &xifPath);
};

} // namespace lns
