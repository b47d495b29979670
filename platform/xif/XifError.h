#pragma once

#include "platform/core/FileError.h"

// A device interface file (or its compiled form) that cannot be read.
class XifError : public FileError
{
public:
    using FileError::FileError;
};
