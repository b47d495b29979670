#pragma once

#include <QString>

// The one version number of the product, set by the build from the project's version: the plug-in's
// registered and reported version, the About box, the man pages and the Debian package.
namespace ProductVersion {

// "MAJOR.MINOR", for example "1.0".
QString text();

} // namespace ProductVersion
