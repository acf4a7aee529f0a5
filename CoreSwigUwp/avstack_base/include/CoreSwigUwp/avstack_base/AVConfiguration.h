#pragma once

// The configuration of the core's media stack: 69 class-wide texts (static, read and written
// straight through to the core, nothing kept here; some of them are keys, so they are never
// logged), and per object the audio and the input pipeline type. Nothing is checked here:
// a failure the core raises during one of these calls stays pending on the thread for the
// module's next checked call, a none text passes as it is, and enum values that name no
// member pass both ways unchanged.

#include <cstdint>

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/Text.h"
#include "CoreSwigUwp/avstack_base/AVStackBasePINVOKE.h"

namespace Brindlewave::Swig::avstack_base {

class AVConfiguration
    : public OwnedProxy<AVStackBasePINVOKE, ::corepwa::rows::avstack_base::delete_AVConfiguration> {
public:
    enum class AudioPipelineType : std::int32_t {
        DEFAULT = 0,
        LOW_LATENCY = 1,
        MIC_INJECT = 2,
        SYNC_TO_VIDEO = 3,
        KARAOKE = 4,
    };
    enum class InputPipelineType : std::int32_t {
        INPUT_UNKNOWN = 0,
        INPUT_HID = 1,
        INPUT_GENERIC = 2,
    };

    // Each passes exactly the types given; the core chooses the others.
    AVConfiguration(AudioPipelineType type, InputPipelineType inputType);
    explicit AVConfiguration(AudioPipelineType type);
    AVConfiguration();
    AVConfiguration(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}

    [[nodiscard]] AudioPipelineType audioPipelineType() const;
    void audioPipelineType(AudioPipelineType value);
    [[nodiscard]] InputPipelineType inputPipelineType() const;
    void inputPipelineType(InputPipelineType value);

    [[nodiscard]] static Text PipelineTypeToString(InputPipelineType type);
    [[nodiscard]] static Text PipelineTypeToString(AudioPipelineType type);

    // The class-wide texts: NAME() reads, NAME(value) writes.
#define CORE_AV_TEXT(name)            \
    [[nodiscard]] static Text name(); \
    static void name(const Text& value);
#include "corepwa/avconfiguration_texts.def"
};

}  // namespace Brindlewave::Swig::avstack_base
