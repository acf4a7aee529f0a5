#pragma once

// A layout panel whose background the app paints: none, a solid colour, an acrylic brush
// (the desktop or the content behind the window showing through a tinted blur) or an image.
// The stand-in keeps the value and, for tests, each write in order with its thread.
// Thread-safe.

#include <vector>

#include "plat/ui/Brush.h"
#include "plat/ui/UIElement.h"

namespace plat::ui {

// An element that paints a background, with the log of its own property writes.
class BackgroundElement : public UIElement {
public:
    [[nodiscard]] Brush Background() const { return properties_.Read(background_); }
    void SetBackground(Brush brush) { properties_.Write("Background", background_, std::move(brush)); }
    [[nodiscard]] std::vector<PropertyWrite> Writes() const { return properties_.Writes(); }

protected:
    // For the values a derived element adds.
    [[nodiscard]] RecordedProperties& Properties() noexcept { return properties_; }
    [[nodiscard]] const RecordedProperties& Properties() const noexcept { return properties_; }

private:
    RecordedProperties properties_;
    Brush background_;
};

class Grid final : public BackgroundElement {};

}  // namespace plat::ui
