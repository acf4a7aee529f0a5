#include "LinkdeckSession/WebObjects/WebObjectsFactory.h"

#include <algorithm>

#include "Common/Logging/Logger.h"

namespace LinkdeckSession::WebObjects {

using Brindlewave::UiCommon::Logger;
using LinkdeckPwa::Feature;
using plat::jsengine::NativeObjectDictionary;

namespace {

bool HasAny(const std::vector<Feature>& features, std::initializer_list<Feature> wanted) {
    return std::any_of(wanted.begin(), wanted.end(), [&features](Feature feature) {
        return std::find(features.begin(), features.end(), feature) != features.end();
    });
}

}  // namespace

WebObjectsFactory::WebObjectsFactory(PartsSource parts) : _parts(std::move(parts)) {}

NativeObjectDictionary WebObjectsFactory::CreateWebObjects(const std::vector<Feature>& features,
                                                           const ResourceMaps& resources, ApiVersion version) {
    Logger::Log("Creating web objects", "CreateWebObjects");
    const Parts parts = _parts(resources, version);
    NativeObjectDictionary objects;
    AddAll(objects, parts.common());
    AddAll(objects, parts.bluetooth());
    if (HasAny(features, {Feature::Sms, Feature::AppNotifications})) {
        AddAll(objects, parts.notifications());
    }
    if (HasAny(features, {Feature::MediaTab, Feature::ShareFeed})) {
        AddAll(objects, parts.mediaShare());
    }
    Logger::Log("Web objects created", "CreateWebObjects");
    return objects;
}

void WebObjectsFactory::AddAll(NativeObjectDictionary& into, const NativeObjectDictionary& from) {
    for (const auto& [name, object] : from) {
        into.Insert(name, object);
    }
}

}  // namespace LinkdeckSession::WebObjects
