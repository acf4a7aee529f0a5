#pragma once

// How the core's sessions answer a request: the completion (a copy of family `Family` the
// session owns, null for none) is called once from the core's thread with the values and an
// error code, then deleted.

#include <cstdint>
#include <memory>
#include <string_view>

#include "CallbackClasses.h"
#include "CoreThread.h"
#include "Objects.h"

namespace plat::corepwa::obex {

inline constexpr std::string_view kAnswerEntry = "completion";

// `args(invoke)` makes the values before the error code, calls `invoke(values...)` and cleans
// up after the call.
template <class Family, class Args>
void Answer(void* completion, std::int32_t code, Args args) {
    if (completion == nullptr) {
        return;
    }
    PostToCoreThread([completion, code, args = std::move(args)]() mutable {
        const auto& cls = callbacks::Classes<Family>::function;
        auto* ec = Adopt(std::make_unique<ErrorCode>(ErrorCode{code, &GlobalCategory()}), kErrorCode);
        if (auto* target = callbacks::FunctionCore::Find(completion, cls, kAnswerEntry)) {
            args([&](auto... values) {
                callbacks::Typed<Family>::Invoke(*target, kAnswerEntry, values..., ec);
            });
        }
        Registry::Instance().RemoveObject(ec, kErrorCode);
        delete ec;
        callbacks::FunctionCore::Delete(completion, cls, kAnswerEntry);
    });
}

}  // namespace plat::corepwa::obex
