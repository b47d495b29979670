#pragma once

#include <QString>

namespace lns {

// A file or folder path as the network database keeps it. Several machines share a site server, each
// with its own LNS_ROOT (a technician's home folder differs from the next one's), so a path under this
// machine's LNS_ROOT is kept relative to it ("LonWorks/Database/Lab2") and found again under each
// machine's own LNS_ROOT when it is read. Other paths are kept as they are, and so are rows written
// before paths were kept this way: an absolute path reads as itself.
class StoredPath
{
public:
    // What to keep for a path: relative when it lies under LNS_ROOT.
    static QString stored(const QString &path);
    // The path a kept one means on this machine.
    static QString resolved(const QString &stored);
};

} // namespace lns
