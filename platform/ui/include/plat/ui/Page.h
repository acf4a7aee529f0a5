#pragma once

// A page of the window and the two simple elements pages are made of. There is no renderer
// and no markup reader: a page loads its layout by handing its named elements, each with
// its connection id, to `LoadComponent`, which connects them once. Values are kept and, for
// tests, each write is recorded with its thread. Thread-safe.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plat/ui/Brush.h"
#include "plat/ui/Grid.h"
#include "plat/ui/UIElement.h"

namespace plat::ui {

struct NamedElement {
    std::int32_t ConnectionId = 0;
    std::shared_ptr<DependencyObject> Target;
};

class Page : public BackgroundElement {
public:
    // Whether the layout was loaded; a page loads its layout once.
    [[nodiscard]] bool ContentLoaded() const;
    // The address of the loaded layout (empty before).
    [[nodiscard]] std::string LayoutUri() const;
    // Loads the layout `uri` once: marks the content loaded and passes each element to
    // Connect, in the order given. A later call changes nothing and returns false. An empty
    // address throws ArgumentException and loads nothing.
    bool LoadComponent(std::string uri, const std::vector<NamedElement>& elements);

    // Binds one named element of the layout; a page keeps the ones its code uses.
    virtual void Connect(std::int32_t connectionId, const std::shared_ptr<DependencyObject>& target);

    // The frame's navigation calls; nothing by default.
    virtual void OnNavigatedTo() {}
    virtual void OnNavigatedFrom() {}

private:
    bool contentLoaded_ = false;
    std::string layoutUri_;
};

// Draws a frame and a background around at most one child.
class Border final : public BackgroundElement {
public:
    [[nodiscard]] std::shared_ptr<UIElement> Child() const { return Properties().Read(child_); }
    void SetChild(std::shared_ptr<UIElement> child) { Properties().Write("Child", child_, std::move(child)); }

private:
    std::shared_ptr<UIElement> child_;
};

// One run of text.
class TextBlock final : public UIElement {
public:
    [[nodiscard]] std::string Text() const { return properties_.Read(text_); }
    void SetText(std::string text) { properties_.Write("Text", text_, std::move(text)); }
    [[nodiscard]] Brush Foreground() const { return properties_.Read(foreground_); }
    void SetForeground(Brush brush) { properties_.Write("Foreground", foreground_, std::move(brush)); }
    [[nodiscard]] std::vector<PropertyWrite> Writes() const { return properties_.Writes(); }

private:
    RecordedProperties properties_;
    std::string text_;
    Brush foreground_;
};

}  // namespace plat::ui
