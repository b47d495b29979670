#include "TypeDef.h"

int TypeDef::rawSize() const
{
    if (encoding == Encoding::Bits)
        return (items + 7) / 8;
    int size = 0;
    for (const TypeField &f : fields)
        size += f.bytes;
    return size;
}
