#include "ProductVersion.h"

#ifndef ZX_PRODUCT_VERSION
#error "ZX_PRODUCT_VERSION is set by the build from the project's version"
#endif

QString ProductVersion::text()
{
    return QStringLiteral(ZX_PRODUCT_VERSION);
}
