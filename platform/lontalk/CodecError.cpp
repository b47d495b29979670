/*
 * Turns each CodecError into a short phrase for messages.
 */
#include "CodecError.h"

namespace lontalk {

const char *describe(CodecError error)
{
    switch (error) {
    case CodecError::None:
        return "no error";
    case CodecError::Truncated:
        return "truncated";
    case CodecError::Oversized:
        return "oversized";
    case CodecError::BadCrc:
        return "wrong CRC";
    case CodecError::Malformed:
        return "malformed";
    case CodecError::Unsupported:
        return "unsupported";
    }
    // A value outside the listed enumerators falls through the switch to here.
    return "unknown";
}

} // namespace lontalk
