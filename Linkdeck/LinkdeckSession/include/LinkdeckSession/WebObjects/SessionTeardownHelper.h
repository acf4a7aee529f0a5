#pragma once

// Silences the web objects of a session and drops their phone connections when the session
// ends (the window is torn down, or the background worker stops its script).
//
// The interfaces are found through the script class behind each entry: an object counts as
// subscribable or connectable when its class declares that member group (directly, or, for
// ISubscribable, through IConnectableService, which extends it). Objects of neither kind are
// left alone and not logged.
//
// Threads: both operations run on the caller's thread up to the first wait;
// DisconnectConnectables resumes after each wait on whatever thread completed it. Nothing is
// locked here; the web objects serialise their own work.

#include <memory>

#include <plat/Task.h>
#include <plat/jsengine/NativeObjectDictionary.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckBtPwa/IConnectableService.h"

namespace LinkdeckSession::WebObjects {

class SessionTeardownHelper {
public:
    SessionTeardownHelper() = delete;

    // Sets IsInvocable of every subscribable entry, in the dictionary's order, logging
    // "setting subs for: <name> to: True|False" before each.
    static void SetSubscribables(const plat::jsengine::NativeObjectDictionary& webObjects, bool enable);
    static void EnableSubscribables(const plat::jsengine::NativeObjectDictionary& webObjects);
    static void DisableSubscribables(const plat::jsengine::NativeObjectDictionary& webObjects);

    // For each connectable entry in order: ForceDisconnect, then Disconnect, each awaited
    // before the next step. The first failure ends the walk (later objects are not touched)
    // and faults the returned task with it. Callers bound the whole walk with their own
    // time-out. The dictionary is copied, so the caller may drop it.
    [[nodiscard]] static plat::Task<void> DisconnectConnectables(
        plat::jsengine::NativeObjectDictionary webObjects);

    // The entry's object as the interface, or null when its class does not declare it.
    [[nodiscard]] static std::shared_ptr<CommonComponent::ISubscribable> AsSubscribable(
        const plat::jsengine::NativeObject& object);
    [[nodiscard]] static std::shared_ptr<LinkdeckBtPwa::IConnectableService> AsConnectable(
        const plat::jsengine::NativeObject& object);
};

}  // namespace LinkdeckSession::WebObjects
