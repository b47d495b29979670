#pragma once

#include <QString>

// A set of device resource files.
struct ResourceEntry
{
    QString folder; // "<LonWorks Path>\types\User\..." as the registry spells the LonWorks folder
    QString programIdKey;
    qint16 scope = 0;
};
