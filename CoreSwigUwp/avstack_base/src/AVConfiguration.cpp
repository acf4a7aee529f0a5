#include "CoreSwigUwp/avstack_base/AVConfiguration.h"

#include "CoreSwigUwp/avstack_base/AVStackBase.h"

namespace Brindlewave::Swig::avstack_base {

namespace rows = ::corepwa::rows::avstack_base;

AVConfiguration::AVConfiguration(AudioPipelineType type, InputPipelineType inputType)
    : OwnedProxy(AVStackBasePINVOKE::Call<rows::new_AVConfiguration__SWIG_0>(
                     static_cast<std::int32_t>(type), static_cast<std::int32_t>(inputType)),
                 true) {}
AVConfiguration::AVConfiguration(AudioPipelineType type)
    : OwnedProxy(AVStackBasePINVOKE::Call<rows::new_AVConfiguration__SWIG_1>(
                     static_cast<std::int32_t>(type)),
                 true) {}
AVConfiguration::AVConfiguration()
    : OwnedProxy(AVStackBasePINVOKE::Call<rows::new_AVConfiguration__SWIG_2>(), true) {}

AVConfiguration::AudioPipelineType AVConfiguration::audioPipelineType() const {
    return static_cast<AudioPipelineType>(
        AVStackBasePINVOKE::Invoke<rows::AVConfiguration_audioPipelineType_get>(CPtr()));
}
void AVConfiguration::audioPipelineType(AudioPipelineType value) {
    AVStackBasePINVOKE::Invoke<rows::AVConfiguration_audioPipelineType_set>(
        CPtr(), static_cast<std::int32_t>(value));
}
AVConfiguration::InputPipelineType AVConfiguration::inputPipelineType() const {
    return static_cast<InputPipelineType>(
        AVStackBasePINVOKE::Invoke<rows::AVConfiguration_inputPipelineType_get>(CPtr()));
}
void AVConfiguration::inputPipelineType(InputPipelineType value) {
    AVStackBasePINVOKE::Invoke<rows::AVConfiguration_inputPipelineType_set>(
        CPtr(), static_cast<std::int32_t>(value));
}

Text AVConfiguration::PipelineTypeToString(InputPipelineType type) {
    return AVStackBasePINVOKE::InvokeText<rows::AVConfiguration_PipelineTypeToString__SWIG_0>(
        static_cast<std::int32_t>(type));
}
Text AVConfiguration::PipelineTypeToString(AudioPipelineType type) {
    return AVStackBasePINVOKE::InvokeText<rows::AVConfiguration_PipelineTypeToString__SWIG_1>(
        static_cast<std::int32_t>(type));
}

#define CORE_AV_TEXT(name)                                                                \
    Text AVConfiguration::name() {                                                        \
        return AVStackBasePINVOKE::InvokeText<rows::AVConfiguration_##name##_get>();      \
    }                                                                                     \
    void AVConfiguration::name(const Text& value) {                                       \
        AVStackBasePINVOKE::Invoke<rows::AVConfiguration_##name##_set>(NarrowArg(value)); \
    }
#include "corepwa/avconfiguration_texts.def"

namespace {

struct ModuleConstants {
    Text inputPipelinePrefix;
    Text audioPipelinePrefix;
};

// Both constants, read in their declaration order on the first use of either.
const ModuleConstants& Constants() {
    static const ModuleConstants constants = [] {
        ModuleConstants read;
        read.inputPipelinePrefix =
            AVStackBasePINVOKE::InvokeText<rows::INPUT_PIPELINE_PREFIX_get>();
        read.audioPipelinePrefix =
            AVStackBasePINVOKE::InvokeText<rows::AUDIO_PIPELINE_PREFIX_get>();
        return read;
    }();
    return constants;
}

}  // namespace

const Text& AVStackBase::INPUT_PIPELINE_PREFIX() {
    return Constants().inputPipelinePrefix;
}
const Text& AVStackBase::AUDIO_PIPELINE_PREFIX() {
    return Constants().audioPipelinePrefix;
}

}  // namespace Brindlewave::Swig::avstack_base
