#pragma once

// The module class of `avstack_base`: the module's two constants, read from the core together
// (INPUT_PIPELINE_PREFIX first) on the first read of either, once per process, and kept.

#include "CoreSwigUwp/Text.h"

namespace Brindlewave::Swig::avstack_base {

class AVStackBase {
public:
    AVStackBase() = default;

    [[nodiscard]] static const Text& INPUT_PIPELINE_PREFIX();
    [[nodiscard]] static const Text& AUDIO_PIPELINE_PREFIX();
};

}  // namespace Brindlewave::Swig::avstack_base
