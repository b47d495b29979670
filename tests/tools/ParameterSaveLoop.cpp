// Saves a parameter file over and over until it is killed: every value of save n is "g<n>", and n is
// printed once the save is done. The killed-save test reads the file it leaves.
#include "tools/ParameterFile.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: parameter_save_loop FILE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QStringList deviceKeys = ParameterFile::deviceKeys();
    const QStringList snapshotKeys = ParameterFile::snapshotKeys();
    for (int generation = 1;; ++generation) {
        const QString value = QStringLiteral("g%1").arg(generation);
        ParameterFile::KeyValues device;
        for (const QString &key : deviceKeys)
            device.append({key, value});
        ParameterFile::KeyValues snapshot;
        for (const QString &key : snapshotKeys)
            snapshot.append({key, value});
        if (!ParameterFile::save(path, device, QStringLiteral("---VMAX---"), snapshot).saved())
            return 1;
        std::printf("%d\n", generation);
        std::fflush(stdout);
    }
}
