#pragma once

// A layout panel whose background the app paints: none, a solid colour or an acrylic brush
// (the desktop or the content behind the window showing through a tinted blur). The stand-in
// keeps the values and, for tests, each write in order with its thread. Thread-safe.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "plat/ui/Color.h"

namespace plat::ui {

// Which surface an acrylic brush blurs.
enum class AcrylicBackgroundSource : std::int32_t {
    HostBackdrop = 0,  // what lies behind the window on the desktop
    Backdrop = 1,      // the app's own content behind the brushed element
};

struct PropertyWrite {
    std::string Property;
    std::int32_t Thread = 0;
    friend bool operator==(const PropertyWrite&, const PropertyWrite&) = default;
};

class AcrylicBrush {
public:
    [[nodiscard]] AcrylicBackgroundSource BackgroundSource() const;
    [[nodiscard]] Color TintColor() const;
    [[nodiscard]] Color FallbackColor() const;
    [[nodiscard]] double TintOpacity() const;
    void SetBackgroundSource(AcrylicBackgroundSource source);
    void SetTintColor(Color color);
    void SetFallbackColor(Color color);
    void SetTintOpacity(double opacity);
    [[nodiscard]] std::vector<PropertyWrite> Writes() const;

private:
    void Record(const char* property);

    mutable std::mutex mutex_;
    AcrylicBackgroundSource source_ = AcrylicBackgroundSource::Backdrop;
    Color tint_;
    Color fallback_;
    double opacity_ = 1.0;
    std::vector<PropertyWrite> writes_;
};

struct SolidColorBrush {
    plat::ui::Color Color;
    friend bool operator==(const SolidColorBrush&, const SolidColorBrush&) = default;
};

// No background, a solid colour, or an acrylic brush (shared with whoever made it).
using Brush = std::variant<std::monostate, SolidColorBrush, std::shared_ptr<AcrylicBrush>>;

class Grid {
public:
    [[nodiscard]] Brush Background() const;
    void SetBackground(Brush brush);
    [[nodiscard]] std::vector<PropertyWrite> Writes() const;

private:
    mutable std::mutex mutex_;
    Brush background_;
    std::vector<PropertyWrite> writes_;
};

}  // namespace plat::ui
