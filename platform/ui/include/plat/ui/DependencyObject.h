#pragma once

namespace plat::ui {

// What a layout can name and hand to its page: every element and brush. It carries no state;
// a page tells the kinds apart by their type.
class DependencyObject {
public:
    DependencyObject() = default;
    DependencyObject(const DependencyObject&) = delete;
    DependencyObject& operator=(const DependencyObject&) = delete;
    virtual ~DependencyObject() = default;
};

}  // namespace plat::ui
