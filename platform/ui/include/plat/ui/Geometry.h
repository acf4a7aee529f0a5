#pragma once

// Positions and rectangles in the view's coordinate units.

namespace plat::ui {

struct Point {
    double X = 0;
    double Y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace plat::ui
