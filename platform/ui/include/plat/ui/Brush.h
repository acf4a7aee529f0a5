#pragma once

// The brushes the app paints with: a solid colour, an acrylic blur and an image. The stand-ins
// keep their values and, for tests, each write in order with its thread. Thread-safe.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "plat/ui/Color.h"
#include "plat/ui/DependencyObject.h"

namespace plat::ui {

struct PropertyWrite {
    std::string Property;
    std::int32_t Thread = 0;
    friend bool operator==(const PropertyWrite&, const PropertyWrite&) = default;
};

// The values of one element and the log of their writes, under one lock. The element owns the
// fields; every read and write of them goes through here.
class RecordedProperties {
public:
    template <typename T>
    [[nodiscard]] T Read(const T& field) const {
        std::lock_guard lock(mutex_);
        return field;
    }
    template <typename T, typename V>
    void Write(const char* property, T& field, V&& value) {
        std::lock_guard lock(mutex_);
        field = std::forward<V>(value);
        Record(property);
    }
    [[nodiscard]] std::vector<PropertyWrite> Writes() const;

private:
    void Record(const char* property);

    mutable std::mutex mutex_;
    std::vector<PropertyWrite> writes_;
};

// Which surface an acrylic brush blurs.
enum class AcrylicBackgroundSource : std::int32_t {
    HostBackdrop = 0,  // what lies behind the window on the desktop
    Backdrop = 1,      // the app's own content behind the brushed element
};

class AcrylicBrush final : public DependencyObject {
public:
    [[nodiscard]] AcrylicBackgroundSource BackgroundSource() const;
    [[nodiscard]] Color TintColor() const;
    [[nodiscard]] Color FallbackColor() const;
    [[nodiscard]] double TintOpacity() const;
    void SetBackgroundSource(AcrylicBackgroundSource source);
    void SetTintColor(Color color);
    void SetFallbackColor(Color color);
    void SetTintOpacity(double opacity);
    [[nodiscard]] std::vector<PropertyWrite> Writes() const { return properties_.Writes(); }

private:
    RecordedProperties properties_;
    AcrylicBackgroundSource source_ = AcrylicBackgroundSource::Backdrop;
    Color tint_;
    Color fallback_;
    double opacity_ = 1.0;
};

enum class Stretch : std::int32_t { None = 0, Fill = 1, Uniform = 2, UniformToFill = 3 };

// An image painted over an area, from an application address such as "ms-appx:///...".
class ImageBrush final : public DependencyObject {
public:
    [[nodiscard]] std::string ImageSource() const;
    [[nodiscard]] plat::ui::Stretch Stretch() const;
    [[nodiscard]] double Opacity() const;
    void SetImageSource(std::string uri);
    void SetStretch(plat::ui::Stretch stretch);
    void SetOpacity(double opacity);
    [[nodiscard]] std::vector<PropertyWrite> Writes() const { return properties_.Writes(); }

private:
    RecordedProperties properties_;
    std::string source_;
    plat::ui::Stretch stretch_ = plat::ui::Stretch::Fill;
    double opacity_ = 1.0;
};

// A solid colour; a value, as nothing changes it after it was made.
struct SolidColorBrush {
    plat::ui::Color Color;
    friend bool operator==(const SolidColorBrush&, const SolidColorBrush&) = default;
};

// No brush, a solid colour, or an acrylic or image brush (shared with whoever made it).
using Brush = std::variant<std::monostate, SolidColorBrush, std::shared_ptr<AcrylicBrush>, std::shared_ptr<ImageBrush>>;

}  // namespace plat::ui
