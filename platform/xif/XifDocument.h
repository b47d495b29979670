#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The parts of a device interface file that the platform uses: the program ID, the network
// variables, the configuration properties and the functional blocks.

enum class XifDirection { Input = 0, Output = 1 };

struct XifNv
{
    int index = 0; // network variable index on the device
    QString name;  // "nviMode"
    XifDirection direction = XifDirection::Input;
    QString typeName;         // "SNVT_state", "UNVT_voltAI"
    int typeIndex = 0;        // standard type index; 0 for device-specific types
    int size = 0;             // raw size in bytes
    int functionalBlock = -1; // block index from "@<block>|<member>", -1 when none
    int member = 0;           // member number within the block
    QString selfDoc;          // the self-documentation text without the leading quote
    QList<int> flags;         // the record's flag line as written
    int avgRate = 0;
    int maxRate = 0;
    int arrayCount = 0;
};

enum class XifAppliesTo { Device, Block, Nv };

struct XifCp
{
    int position = 0;        // 0..n-1 in file order of the positions
    quint32 key = 0;         // 0x10000000 + position, the object server's key
    QString name;            // the CP's type name, "UCPTsetVmax"
    int size = 0;            // raw size in bytes
    QByteArray defaultValue; // raw default, exactly `size` bytes
    XifAppliesTo appliesTo = XifAppliesTo::Device;
    int block = -1;   // block index when it applies to a block (or an NV of it)
    int nvIndex = -1; // NV index when it applies to a network variable
};

struct XifBlock
{
    int index = 0;      // 0-based, in the order of the device self-documentation
    QString name;       // "Monitor"
    int profileKey = 0; // functional profile key, 20000+ for user profiles
};

struct XifDocument
{
    static constexpr quint32 CpKeyBase = 0x10000000;

    QString headerLine;      // line 1, "File: ... XIF Version 4.402"
    QStringList comments;    // the header comment lines before the program ID
    QString programId;       // 16 upper-case hex digits
    QList<int> deviceRecord; // the device record's numbers
    QString deviceSelfDoc;   // device self-documentation without the leading quote
    QList<XifNv> nvs;        // in file order
    QList<XifCp> cps;        // in position order
    QList<XifBlock> blocks;  // in index order

    const XifNv *nvByIndex(int index) const;
    const XifNv *nvByName(const QString &name) const;
    const XifCp *cpByKey(quint32 key) const;
    const XifCp *cpByName(const QString &name) const;
    const XifBlock *blockByIndex(int index) const;
    const XifBlock *blockByName(const QString &name) const;

    bool operator==(const XifDocument &other) const;
};

bool operator==(const XifNv &a, const XifNv &b);
bool operator==(const XifCp &a, const XifCp &b);
bool operator==(const XifBlock &a, const XifBlock &b);
