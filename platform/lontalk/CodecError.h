#pragma once

namespace lontalk {

// Why bytes from the wire were refused. Nothing refused is ever read past its end.
enum class CodecError {
    None,
    Truncated,   // fewer bytes than the lengths inside announce
    Oversized,   // longer than a frame or datagram may be
    BadCrc,      // the frame's CRC does not match its bytes
    Malformed,   // a length or field that contradicts the layout
    Unsupported, // valid on the wire but not spoken here (other address formats, authentication, ...)
};

const char *describe(CodecError error);

} // namespace lontalk
