#pragma once

#include "platform/core/LnsError.h"

// The error numbers of the embedded object server (docs/objectserver.md lists them). Value format
// errors come from the value codec with its own numbers.
namespace lns::errors {

enum Number : int {
    ObjectServerNotOpen = 4201,  // an operation on a closed object server
    NetworkNotOpen = 4202,       // an operation on a network that is not open
    SystemNotOpen = 4203,        // an operation on a system (or anything below it) that is not open
    NotFound = 4210,             // a lookup by name, key or program ID found nothing
    IndexOutOfRange = 4211,      // a 1-based index outside 1..Count
    InvalidName = 4220,          // a name that may not be used (empty, separators, "..")
    DuplicateName = 4221,        // a name that is already taken in its collection
    ImportFailed = 4230,         // a device interface file could not be imported
    ReadOnly = 4240,             // a write to a value that cannot be written (an output network variable)
    NvReadFailed = 4241,         // a monitored network variable could not be read (a device fault)
    NoAcknowledgement = 4242,    // a write the device did not apply (LonTalk/IP channel)
    DeviceValueUnknown = 4243,   // a write neither acknowledged nor read back: the device's value unknown
    ObjectInUse = 4250,          // a removal that would leave references behind (a template used by devices)
    ChangedByAnotherUser = 4260, // a write that started from a value another user has changed since
    DatabaseError = 4290,        // the network database failed
    ChannelFailed = 4291         // a LonTalk/IP channel or device address cannot be used
};

} // namespace lns::errors
