// The entries of AVConfiguration and the module's constants. The class-wide texts live in one
// process-wide map, empty until written (a read of a text never written is empty); an object
// holds its two pipeline types, which pass as they come, members or not. Nothing here is
// written to the core log: some of the texts are keys.

#include <map>
#include <mutex>

#include "MediaObjects.h"

namespace plat::corepwa {

namespace arows = ::corepwa::rows::avstack_base;
using media::kAVConfiguration;

namespace {

struct Configuration {
    std::int32_t audioPipelineType = 0;  // DEFAULT
    std::int32_t inputPipelineType = 0;  // INPUT_UNKNOWN
};

class ClassWideTexts {
public:
    static ClassWideTexts& Instance() {
        static ClassWideTexts texts;
        return texts;
    }
    [[nodiscard]] NarrowText Read(std::string_view name) const {
        std::lock_guard lock(mutex_);
        const auto it = values_.find(name);
        return it == values_.end() ? NarrowText{std::string()} : it->second;
    }
    void Write(std::string_view name, NarrowText value) {
        std::lock_guard lock(mutex_);
        values_.insert_or_assign(std::string(name), std::move(value));
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, NarrowText, std::less<>> values_;
};

Configuration& Self(void* self, std::string_view entry) {
    return *Expect<Configuration>(self, kAVConfiguration, entry);
}

void* NewConfiguration(Configuration configuration) {
    return Adopt(std::make_unique<Configuration>(configuration), kAVConfiguration);
}

char* Result(NarrowText text) {
    return AVStackBaseCore::Callbacks().MakeString(text);
}

}  // namespace

#define CORE_AV_TEXT(name)                                                                  \
    CORE_DEFINE_IN(avstack_base, char*, AVConfiguration_##name##_get, ()) {                 \
        return Shim<arows::AVConfiguration_##name##_get, AVStackBaseCore>(                  \
            [&](auto) { return Result(ClassWideTexts::Instance().Read(#name)); });          \
    }                                                                                       \
    CORE_DEFINE_IN(avstack_base, void, AVConfiguration_##name##_set, (const char* value)) { \
        Shim<arows::AVConfiguration_##name##_set, AVStackBaseCore>(                         \
            [&](auto) { ClassWideTexts::Instance().Write(#name, Narrow(value)); });         \
    }
#include "corepwa/avconfiguration_texts.def"

CORE_DEFINE_IN(avstack_base, int32_t, AVConfiguration_audioPipelineType_get, (void* self)) {
    return Shim<arows::AVConfiguration_audioPipelineType_get, AVStackBaseCore>(
        [&](auto entry) { return Self(self, entry).audioPipelineType; });
}
CORE_DEFINE_IN(avstack_base, void, AVConfiguration_audioPipelineType_set,
               (void* self, int32_t value)) {
    Shim<arows::AVConfiguration_audioPipelineType_set, AVStackBaseCore>(
        [&](auto entry) { Self(self, entry).audioPipelineType = value; });
}
CORE_DEFINE_IN(avstack_base, int32_t, AVConfiguration_inputPipelineType_get, (void* self)) {
    return Shim<arows::AVConfiguration_inputPipelineType_get, AVStackBaseCore>(
        [&](auto entry) { return Self(self, entry).inputPipelineType; });
}
CORE_DEFINE_IN(avstack_base, void, AVConfiguration_inputPipelineType_set,
               (void* self, int32_t value)) {
    Shim<arows::AVConfiguration_inputPipelineType_set, AVStackBaseCore>(
        [&](auto entry) { Self(self, entry).inputPipelineType = value; });
}

CORE_DEFINE_IN(avstack_base, void*, new_AVConfiguration__SWIG_0,
               (int32_t type, int32_t inputType)) {
    return Shim<arows::new_AVConfiguration__SWIG_0, AVStackBaseCore>([&](auto) {
        return NewConfiguration({type, inputType});
    });
}
CORE_DEFINE_IN(avstack_base, void*, new_AVConfiguration__SWIG_1, (int32_t type)) {
    return Shim<arows::new_AVConfiguration__SWIG_1, AVStackBaseCore>(
        [&](auto) { return NewConfiguration({.audioPipelineType = type}); });
}
CORE_DEFINE_IN(avstack_base, void*, new_AVConfiguration__SWIG_2, ()) {
    return Shim<arows::new_AVConfiguration__SWIG_2, AVStackBaseCore>(
        [&](auto) { return NewConfiguration({}); });
}

// The member's name; empty for a value that names no member.
CORE_DEFINE_IN(avstack_base, char*, AVConfiguration_PipelineTypeToString__SWIG_0, (int32_t type)) {
    return Shim<arows::AVConfiguration_PipelineTypeToString__SWIG_0, AVStackBaseCore>([&](auto) {
        static constexpr std::array<std::string_view, 3> kNames{"INPUT_UNKNOWN", "INPUT_HID",
                                                                "INPUT_GENERIC"};
        return Result(std::string(type >= 0 && type < 3 ? kNames[type] : ""));
    });
}
CORE_DEFINE_IN(avstack_base, char*, AVConfiguration_PipelineTypeToString__SWIG_1, (int32_t type)) {
    return Shim<arows::AVConfiguration_PipelineTypeToString__SWIG_1, AVStackBaseCore>([&](auto) {
        static constexpr std::array<std::string_view, 5> kNames{
            "DEFAULT", "LOW_LATENCY", "MIC_INJECT", "SYNC_TO_VIDEO", "KARAOKE"};
        return Result(std::string(type >= 0 && type < 5 ? kNames[type] : ""));
    });
}

CORE_DEFINE_IN(avstack_base, void, delete_AVConfiguration, (void* self)) {
    Shim<arows::delete_AVConfiguration, AVStackBaseCore>([&](auto entry) {
        if (self == nullptr) {
            return;
        }
        auto* configuration = &Self(self, entry);
        Registry::Instance().RemoveObject(configuration, kAVConfiguration);
        delete configuration;
    });
}

CORE_DEFINE_IN(avstack_base, char*, INPUT_PIPELINE_PREFIX_get, ()) {
    return Shim<arows::INPUT_PIPELINE_PREFIX_get, AVStackBaseCore>(
        [&](auto) { return Result(std::string("input_pipeline_")); });
}
CORE_DEFINE_IN(avstack_base, char*, AUDIO_PIPELINE_PREFIX_get, ()) {
    return Shim<arows::AUDIO_PIPELINE_PREFIX_get, AVStackBaseCore>(
        [&](auto) { return Result(std::string("audio_pipeline_")); });
}

}  // namespace plat::corepwa
