#pragma once

#include "ObjectServerErrors.h"

namespace lns::errors {

// A database error about a change that was sent and never answered: the server may have saved it or
// not. Its text says so in these words; whoever shows the value reads it again once it can.
inline constexpr const char *outcomeUnknown = "may or may not have been saved";

inline bool isOutcomeUnknown(const LnsError &error)
{
    return error.number() == DatabaseError && error.description().contains(QLatin1String(outcomeUnknown));
}

} // namespace lns::errors
