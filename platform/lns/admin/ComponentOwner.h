#pragma once

namespace lns {

// Which collection a component application belongs to (component_apps.owner_kind).
enum class ComponentOwner : int { ObjectServer = 0, System = 1, DeviceTemplate = 2, LonMarkObject = 3 };

} // namespace lns
