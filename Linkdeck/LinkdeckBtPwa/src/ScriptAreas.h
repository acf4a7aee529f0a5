#pragma once

// The areas of the Bluetooth web objects' script surface, each declared in its own file and
// called once from RegisterScriptClasses.

#include <plat/jsengine/ClassRegistry.h>

namespace LinkdeckBtPwa {

// Radio state, adapter, discovery, id conversions, device information and driver checks.
void RegisterDeviceFacts(plat::jsengine::ClassRegistry& registry);
// The HID service and its input context.
void RegisterInput(plat::jsengine::ClassRegistry& registry);
// The message object and the script models of messages.
void RegisterObex(plat::jsengine::ClassRegistry& registry);
// The LE objects: notifications, LE connection, ping, LE information and connection policies.
void RegisterLe(plat::jsengine::ClassRegistry& registry);

}  // namespace LinkdeckBtPwa
