#pragma once

// An image element placed on a canvas, and the rectangle that places it. The stand-in keeps
// its four values and, for tests, each write in order with its thread.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "plat/ui/DependencyObject.h"
#include "plat/ui/Geometry.h"

namespace plat::ui {

struct ImageWrite {
    std::string Property;  // "Canvas.Left", "Canvas.Top", "Width" or "Height"
    double Value = 0;
    std::int32_t Thread = 0;
    friend bool operator==(const ImageWrite&, const ImageWrite&) = default;
};

// A layout can name it (it is a DependencyObject) without it being a full element.
class Image : public DependencyObject {
public:
    [[nodiscard]] double CanvasLeft() const;
    [[nodiscard]] double CanvasTop() const;
    [[nodiscard]] double Width() const;
    [[nodiscard]] double Height() const;
    void SetCanvasLeft(double value);
    void SetCanvasTop(double value);
    void SetWidth(double value);
    void SetHeight(double value);
    [[nodiscard]] std::vector<ImageWrite> Writes() const;

private:
    void Record(const char* property, double& field, double value);

    mutable std::mutex mutex_;
    double left_ = 0;
    double top_ = 0;
    double width_ = 0;
    double height_ = 0;
    std::vector<ImageWrite> writes_;
};

}  // namespace plat::ui
