#pragma once

#include "platform/core/FileError.h"

// A resource file (type file, functional profile file) or catalog index that cannot be read.
class ResourceFileError : public FileError
{
public:
    using FileError::FileError;
};
