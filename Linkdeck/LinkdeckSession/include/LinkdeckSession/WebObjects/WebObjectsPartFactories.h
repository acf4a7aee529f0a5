#pragma once

// The four parts of the web-object dictionary. Each builds a new dictionary over the
// container's objects; the shared objects that need initialising are initialised once per
// container (InitializedObjects), the transient ones every time. They run on the thread that
// provides the dictionary (the UI thread or the background host's main dispatcher), where the
// objects that capture their thread are first resolved.

#include <memory>

#include <plat/ioc/Resolver.h>
#include <plat/jsengine/NativeObjectDictionary.h>

#include "Common/Factory/IClassFactory.h"
#include "LinkdeckSession/WebObjects/InitializedObjects.h"
#include "LinkdeckSession/WebObjects/WebObjectsFactory.h"

namespace LinkdeckSession::WebObjects {

class WebObjectsCommonFactory {
public:
    explicit WebObjectsCommonFactory(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory);
    [[nodiscard]] static std::shared_ptr<WebObjectsCommonFactory> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::jsengine::NativeObjectDictionary CreateObjects(const ResourceMaps& resources,
                                                                       ApiVersion version);

private:
    const std::shared_ptr<Brindlewave::Factory::IClassFactory> _classFactory;
    InitializedObjects _initialized;
};

class WebObjectsBluetoothFactory {
public:
    explicit WebObjectsBluetoothFactory(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory);
    [[nodiscard]] static std::shared_ptr<WebObjectsBluetoothFactory> Create(plat::ioc::Resolver& resolver);

    // Empty with Bluetooth off.
    [[nodiscard]] plat::jsengine::NativeObjectDictionary CreateObjects();

private:
    const std::shared_ptr<Brindlewave::Factory::IClassFactory> _classFactory;
    InitializedObjects _initialized;
};

class WebObjectsNotificationsFactory {
public:
    explicit WebObjectsNotificationsFactory(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory);
    [[nodiscard]] static std::shared_ptr<WebObjectsNotificationsFactory> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::jsengine::NativeObjectDictionary CreateObjects();

private:
    const std::shared_ptr<Brindlewave::Factory::IClassFactory> _classFactory;
};

class WebObjectsMediaShareFactory {
public:
    explicit WebObjectsMediaShareFactory(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory);
    [[nodiscard]] static std::shared_ptr<WebObjectsMediaShareFactory> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::jsengine::NativeObjectDictionary CreateObjects();

private:
    const std::shared_ptr<Brindlewave::Factory::IClassFactory> _classFactory;
};

}  // namespace LinkdeckSession::WebObjects
