#include "plat/ui/ApplicationView.h"

#include <utility>

#include "plat/AtomicSharedPtr.h"
#include "plat/ThreadNumber.h"

namespace plat::ui {
namespace {

AtomicSharedPtr<ApplicationView>& Slot() {
    static auto& slot = *new AtomicSharedPtr<ApplicationView>(std::make_shared<ApplicationView>());
    return slot;
}

}  // namespace

std::optional<Color> ApplicationViewTitleBar::Get(TitleBarColor which) const {
    std::lock_guard lock(mutex_);
    return colors_[static_cast<std::size_t>(which)];
}

void ApplicationViewTitleBar::Set(TitleBarColor which, std::optional<Color> value) {
    std::lock_guard lock(mutex_);
    colors_[static_cast<std::size_t>(which)] = value;
    writes_.push_back({which, value, CurrentThreadNumber()});
}

std::vector<TitleBarWrite> ApplicationViewTitleBar::Writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

std::shared_ptr<ApplicationView> ApplicationView::GetForCurrentView() { return Slot().load(); }

std::shared_ptr<ApplicationView> ApplicationView::SetCurrentView(std::shared_ptr<ApplicationView> view) {
    if (!view) {
        view = std::make_shared<ApplicationView>();
    }
    return Slot().exchange(std::move(view));
}

}  // namespace plat::ui
