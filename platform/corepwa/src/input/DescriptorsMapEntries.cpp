// The entries of HIDDescriptorsMap: the core's map from a device type (int32_t) to a share of
// a media buffer, one HID report descriptor per kind of device. A read hands out a new share
// of the stored buffer (none for an empty value); getKeys hands out the map's own list of
// its keys, valid until the next getKeys or the map's deletion, which the receiver never
// releases.

#include <vector>

#include "MapOps.h"
#include "avstack_base/MediaObjects.h"
#include "corepwa/input_rows.h"

namespace plat::corepwa {

namespace {

inline constexpr ClassId kHIDDescriptorsMap{"HIDDescriptorsMap"};
inline constexpr ClassId kDeviceTypeList{"std::vector<InputFormat::DeviceType>"};

struct DeviceTypeKey {
    using Stored = std::int32_t;
    static std::optional<std::int32_t> Take(std::int32_t key) { return key; }
    static std::int32_t Give(std::int32_t key) { return key; }
};

struct BufferShareValue {
    using Stored = std::shared_ptr<media::BufferCore>;
    static Stored Take(void* value, std::string_view entry) {
        return media::Buffers::OfOptional(value, media::kIMediaBuffer, entry);
    }
    static void* Give(const Stored& value, void*) {
        return media::Buffers::NewHandle(value, media::kIMediaBuffer);
    }
    static void Retire(Stored&) {}
};

struct DescriptorsData : std::map<std::int32_t, BufferShareValue::Stored> {
    std::vector<std::int32_t> keptKeys;
};

}  // namespace

CORE_MAP_IN(input, InputCore, HIDDescriptorsMap, DeviceTypeKey, BufferShareValue, int32_t, int32_t,
            void*, void*, std::vector<std::int32_t>, kDeviceTypeList, true, DescriptorsData)

}  // namespace plat::corepwa
