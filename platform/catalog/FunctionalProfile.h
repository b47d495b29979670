#pragma once

#include <QList>
#include <QString>

// A functional profile of a resource set: its key and the network variables and configuration
// properties that make up a block of that profile.
struct FunctionalProfileMember
{
    int number = 0;      // member number, as in an NV's "@<block>|<member>"
    QString nvName;      // "nviMode"
    QString typeName;    // "SNVT_state"
    bool output = false; // direction
};

struct FunctionalProfile
{
    int key = 0;  // 20010
    QString name; // "Monitor"
    QList<FunctionalProfileMember> members;
    QList<QString> cpTypes; // CP type names that apply to the block
};
