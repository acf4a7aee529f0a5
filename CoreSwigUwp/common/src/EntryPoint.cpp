#include "CoreSwigUwp/EntryPoint.h"

#include <new>
#include <vector>

namespace Brindlewave::Swig::detail {
namespace {

// Per thread: how deep entry calls are nested, and the closures retired meanwhile.
struct ThreadEntries {
    int depth = 0;
    std::vector<std::unique_ptr<ClosureBlock>> retired;
};
thread_local ThreadEntries entries;

}  // namespace

ClosureBlock::ClosureBlock() {
    closure_ = static_cast<ffi_closure*>(ffi_closure_alloc(sizeof(ffi_closure), &code_));
    if (closure_ == nullptr) {
        throw std::bad_alloc();
    }
}

ClosureBlock::~ClosureBlock() {
    ffi_closure_free(closure_);
}

void Retire(std::unique_ptr<ClosureBlock> block) noexcept {
    if (!block || entries.depth == 0) {
        return;  // freed here, by `block`
    }
    try {
        entries.retired.push_back(std::move(block));
    } catch (...) {
        // Freeing a closure that is running would be worse than keeping it.
        (void)block.release();
    }
}

InvocationScope::InvocationScope() noexcept {
    ++entries.depth;
}

InvocationScope::~InvocationScope() {
    if (--entries.depth == 0 && !entries.retired.empty()) {
        auto retired = std::move(entries.retired);
        entries.retired.clear();
    }
}

}  // namespace Brindlewave::Swig::detail
