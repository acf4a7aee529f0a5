/*
 * Guards the properties of a brush and a grid with mutex_ and logs each write with the calling
 * thread's number. A setter stores the value and appends to the log under one lock, so the log
 * keeps the order in which writes took effect. Getters and Writes() return copies.
 */
#include "plat/ui/Grid.h"

#include "plat/ThreadNumber.h"

namespace plat::ui {

AcrylicBackgroundSource AcrylicBrush::BackgroundSource() const {
    std::lock_guard lock(mutex_);
    return source_;
}
Color AcrylicBrush::TintColor() const {
    std::lock_guard lock(mutex_);
    return tint_;
}
Color AcrylicBrush::FallbackColor() const {
    std::lock_guard lock(mutex_);
    return fallback_;
}
double AcrylicBrush::TintOpacity() const {
    std::lock_guard lock(mutex_);
    return opacity_;
}
void AcrylicBrush::SetBackgroundSource(AcrylicBackgroundSource source) {
    std::lock_guard lock(mutex_);
    source_ = source;
    Record("BackgroundSource");
}
void AcrylicBrush::SetTintColor(Color color) {
    std::lock_guard lock(mutex_);
    tint_ = color;
    Record("TintColor");
}
void AcrylicBrush::SetFallbackColor(Color color) {
    std::lock_guard lock(mutex_);
    fallback_ = color;
    Record("FallbackColor");
}
void AcrylicBrush::SetTintOpacity(double opacity) {
    std::lock_guard lock(mutex_);
    opacity_ = opacity;
    Record("TintOpacity");
}
std::vector<PropertyWrite> AcrylicBrush::Writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}
// Expects the calling setter to hold mutex_, because it appends to writes_ without locking.
void AcrylicBrush::Record(const char* property) {
    writes_.push_back({property, CurrentThreadNumber()});
}

Brush Grid::Background() const {
    std::lock_guard lock(mutex_);
    return background_;
}
// Setting an equal brush still adds a log entry, since the old value is not compared.
void Grid::SetBackground(Brush brush) {
    std::lock_guard lock(mutex_);
    background_ = std::move(brush);
    writes_.push_back({"Background", CurrentThreadNumber()});
}
std::vector<PropertyWrite> Grid::Writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

}  // namespace plat::ui
