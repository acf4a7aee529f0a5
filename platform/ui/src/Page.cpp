/*
 * Loads a page's layout at most once and hands each named element to Connect in list order.
 */
#include "plat/ui/Page.h"

#include "plat/Exception.h"

namespace plat::ui {

bool Page::ContentLoaded() const { return Properties().Read(contentLoaded_); }

std::string Page::LayoutUri() const { return Properties().Read(layoutUri_); }

bool Page::LoadComponent(std::string uri, const std::vector<NamedElement>& elements) {
    // An empty address throws before anything changes, even on a loaded page.
    if (uri.empty()) {
        throw ArgumentException("A layout needs an address.", "uri", nullptr);
    }
    if (ContentLoaded()) {
        return false;
    }
    // Marked as loaded before connecting, so a Connect override that calls LoadComponent again
    // gets false instead of starting over.
    Properties().Write("ContentLoaded", contentLoaded_, true);
    Properties().Write("LayoutUri", layoutUri_, std::move(uri));
    for (const auto& element : elements) {
        Connect(element.ConnectionId, element.Target);
    }
    return true;
}

// Does nothing by default; a derived page overrides it to receive its elements.
void Page::Connect(std::int32_t /*connectionId*/, const std::shared_ptr<DependencyObject>& /*target*/) {}

}  // namespace plat::ui
