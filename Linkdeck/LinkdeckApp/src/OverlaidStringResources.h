#pragma once

// The process's string resources with some strings replaced: what a test points elsewhere
// (the web application's address) without a package of its own.
//
// Threads: any; the overrides never change after construction.

#include <memory>

#include "LinkdeckApp/WindowProcess.h"
#include "plat/appmodel/ResourceLoader.h"

namespace LinkdeckApp::detail {

class OverlaidStringResources final : public plat::appmodel::IStringResources {
public:
    OverlaidStringResources(std::shared_ptr<plat::appmodel::IStringResources> base,
                            WindowProcessOptions::StringOverrides overrides)
        : base_(std::move(base)), overrides_(std::move(overrides)) {}

    [[nodiscard]] plat::appmodel::StringMap Load(std::string_view map) const override {
        auto strings = base_->Load(map);
        if (const auto replaced = overrides_.find(std::string(map)); replaced != overrides_.end()) {
            for (const auto& [name, value] : replaced->second) {
                strings.insert_or_assign(name, value);
            }
        }
        return strings;
    }

private:
    const std::shared_ptr<plat::appmodel::IStringResources> base_;
    const WindowProcessOptions::StringOverrides overrides_;
};

}  // namespace LinkdeckApp::detail
