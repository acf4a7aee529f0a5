/*
 * Keeps an image's canvas position and size, and logs each write with its value and the calling
 * thread's number. The setters share one path, Record, while the getters read single fields under
 * the same mutex.
 */
#include "plat/ui/Image.h"

#include "plat/ThreadNumber.h"

namespace plat::ui {

double Image::CanvasLeft() const {
    std::lock_guard lock(mutex_);
    return left_;
}
double Image::CanvasTop() const {
    std::lock_guard lock(mutex_);
    return top_;
}
double Image::Width() const {
    std::lock_guard lock(mutex_);
    return width_;
}
double Image::Height() const {
    std::lock_guard lock(mutex_);
    return height_;
}

void Image::SetCanvasLeft(double value) { Record("Canvas.Left", left_, value); }
void Image::SetCanvasTop(double value) { Record("Canvas.Top", top_, value); }
void Image::SetWidth(double value) { Record("Width", width_, value); }
void Image::SetHeight(double value) { Record("Height", height_, value); }

std::vector<ImageWrite> Image::Writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

// The field is passed by reference and written only once the lock is held, so the value and its
// log entry change together.
void Image::Record(const char* property, double& field, double value) {
    std::lock_guard lock(mutex_);
    field = value;
    writes_.push_back({property, value, CurrentThreadNumber()});
}

}  // namespace plat::ui
