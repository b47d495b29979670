#pragma once

#include <QString>
#include <QStringList>

// The controller's resource files, compiled into the library, and their installation.
namespace ResourceInstaller {

// The set's folder below the LonWorks folder.
QString relativeSetFolder(); // "Types/User/Vorivovi Kelm GmbH/Vorivovi Kelm GmbH"
// Names of the files of the set.
QStringList fileNames();

} // namespace ResourceInstaller

// Copies the resource files into "<LonWorks>/Types/User/Vorivovi Kelm GmbH/Vorivovi Kelm GmbH/"
// (creating the folders) and registers the set in the resource catalog of "<LonWorks>/Types".
// Throws LnsError 4101 when a file cannot be written, 4102 when the catalog cannot be updated.
void installResourceFiles(const QString &lonWorksFolder);
