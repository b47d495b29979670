#include "XifDocument.h"

const XifNv *XifDocument::nvByIndex(int index) const
{
    for (const XifNv &nv : nvs)
        if (nv.index == index)
            return &nv;
    return nullptr;
}

const XifNv *XifDocument::nvByName(const QString &name) const
{
    for (const XifNv &nv : nvs)
        if (nv.name == name)
            return &nv;
    return nullptr;
}

const XifCp *XifDocument::cpByKey(quint32 key) const
{
    for (const XifCp &cp : cps)
        if (cp.key == key)
            return &cp;
    return nullptr;
}

const XifCp *XifDocument::cpByName(const QString &name) const
{
    for (const XifCp &cp : cps)
        if (cp.name == name)
            return &cp;
    return nullptr;
}

const XifBlock *XifDocument::blockByIndex(int index) const
{
    for (const XifBlock &b : blocks)
        if (b.index == index)
            return &b;
    return nullptr;
}

const XifBlock *XifDocument::blockByName(const QString &name) const
{
    for (const XifBlock &b : blocks)
        if (b.name == name)
            return &b;
    return nullptr;
}

bool operator==(const XifNv &a, const XifNv &b)
{
    return a.index == b.index && a.name == b.name && a.direction == b.direction && a.typeName == b.typeName &&
           a.typeIndex == b.typeIndex && a.size == b.size && a.functionalBlock == b.functionalBlock &&
           a.member == b.member && a.selfDoc == b.selfDoc && a.flags == b.flags && a.avgRate == b.avgRate &&
           a.maxRate == b.maxRate && a.arrayCount == b.arrayCount;
}

bool operator==(const XifCp &a, const XifCp &b)
{
    return a.position == b.position && a.key == b.key && a.name == b.name && a.size == b.size &&
           a.defaultValue == b.defaultValue && a.appliesTo == b.appliesTo && a.block == b.block &&
           a.nvIndex == b.nvIndex;
}

bool operator==(const XifBlock &a, const XifBlock &b)
{
    return a.index == b.index && a.name == b.name && a.profileKey == b.profileKey;
}

bool XifDocument::operator==(const XifDocument &o) const
{
    return headerLine == o.headerLine && comments == o.comments && programId == o.programId &&
           deviceRecord == o.deviceRecord && deviceSelfDoc == o.deviceSelfDoc && nvs == o.nvs &&
           cps == o.cps && blocks == o.blocks;
}
