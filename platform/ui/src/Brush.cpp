/*
 * Implements brush properties whose reads and writes go through a RecordedProperties member, which
 * keeps a log of writes. Each setter passes the property name, the field and the new value, and
 * Record logs the name with the calling thread's number. Writes() returns a copy of that log.
 */
#include "plat/ui/Brush.h"

#include "plat/ThreadNumber.h"

namespace plat::ui {

std::vector<PropertyWrite> RecordedProperties::Writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}
// Takes no lock itself, so the caller must already hold mutex_, under which Writes() reads the
// same vector.
void RecordedProperties::Record(const char* property) {
    writes_.push_back({property, CurrentThreadNumber()});
}

AcrylicBackgroundSource AcrylicBrush::BackgroundSource() const { return properties_.Read(source_); }
Color AcrylicBrush::TintColor() const { return properties_.Read(tint_); }
Color AcrylicBrush::FallbackColor() const { return properties_.Read(fallback_); }
double AcrylicBrush::TintOpacity() const { return properties_.Read(opacity_); }
void AcrylicBrush::SetBackgroundSource(AcrylicBackgroundSource source) {
    properties_.Write("BackgroundSource", source_, source);
}
void AcrylicBrush::SetTintColor(Color color) { properties_.Write("TintColor", tint_, color); }
void AcrylicBrush::SetFallbackColor(Color color) { properties_.Write("FallbackColor", fallback_, color); }
void AcrylicBrush::SetTintOpacity(double opacity) { properties_.Write("TintOpacity", opacity_, opacity); }

std::string ImageBrush::ImageSource() const { return properties_.Read(source_); }
Stretch ImageBrush::Stretch() const { return properties_.Read(stretch_); }
double ImageBrush::Opacity() const { return properties_.Read(opacity_); }
void ImageBrush::SetImageSource(std::string uri) { properties_.Write("ImageSource", source_, std::move(uri)); }
// The parameter type is qualified because inside the class the plain name Stretch finds the
// getter, not the type.
void ImageBrush::SetStretch(plat::ui::Stretch stretch) { properties_.Write("Stretch", stretch_, stretch); }
void ImageBrush::SetOpacity(double opacity) { properties_.Write("Opacity", opacity_, opacity); }

}  // namespace plat::ui
