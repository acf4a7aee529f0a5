/*
 * Moves content from a package to its readers through immutable views. A DataPackage collects the
 * content, GetView copies it into a DataPackageView, and the clipboard stores that view and gives
 * it to later readers. Reads on a view report a missing format through the returned task instead
 * of throwing. The clipboard's content, recorded calls and armed failure live in one process-wide
 * state guarded by its mutex. SetContent and GetContent require the UI thread and use up an armed
 * failure, while the other clipboard functions do neither.
 */
#include <mutex>
#include <utility>

#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/datatransfer/Clipboard.h"
#include "plat/datatransfer/DataPackage.h"
#include "plat/storage/Pickers.h"
#include "plat/storage/StorageEnvironment.h"

namespace plat::datatransfer {

using storage::RequireUiThread;

namespace {

constexpr std::int32_t kFormatMissing = static_cast<std::int32_t>(0x80040064);

// Only an unset optional counts as missing: a text set to "" is held and comes back as "".
template <typename T>
Task<T> Holding(const std::optional<T>& value) {
    if (!value) {
        return FromException<T>(
            std::make_exception_ptr(PlatformException(kFormatMissing, "The package does not hold this format.")));
    }
    return FromResult(*value);
}

struct ClipboardState {
    std::mutex mutex;
    std::shared_ptr<DataPackageView> content;
    std::vector<std::shared_ptr<DataPackageView>> calls;
    std::int32_t failNext = 0;

    // The caller must hold the mutex. The exchange clears the code before the throw, so one arming
    // fails one call; zero means nothing is armed.
    void ThrowIfArmedLocked() {
        if (failNext != 0) {
            throw PlatformException(std::exchange(failNext, 0), "The clipboard is not available.");
        }
    }
};

ClipboardState& State() {
    // Allocated once and never destroyed, so code running during process exit can still use the
    // clipboard.
    static auto& state = *new ClipboardState();
    return state;
}

}  // namespace

bool DataPackageView::Contains(std::string_view format) const {
    if (format == StandardDataFormats::StorageItems) return contents_.items.has_value() || contents_.itemsFailure != 0;
    if (format == StandardDataFormats::Bitmap) return contents_.bitmap != nullptr;
    if (format == StandardDataFormats::Text) return contents_.text.has_value();
    return false;
}

Task<StorageItemList> DataPackageView::GetStorageItemsAsync() const {
    // Checked first, so an armed failure wins even over items that were set, and no access is
    // granted.
    if (contents_.itemsFailure != 0) {
        return FromException<StorageItemList>(
            std::make_exception_ptr(PlatformException(contents_.itemsFailure, "The storage items cannot be read.")));
    }
    if (contents_.items) {
        for (const auto& item : *contents_.items) {
            // Items without a file-system path (virtual ones) have nothing to grant.
            if (!item || item->Path().empty()) continue;
            try {
                storage::StorageAccess::Grant(item->Path());
            } catch (const FileNotFoundException&) {
                // Gone since it was offered: there is nothing left to reach.
            }
        }
    }
    return Holding(contents_.items);
}

Task<std::shared_ptr<storage::RandomAccessStreamReference>> DataPackageView::GetBitmapAsync() const {
    // A null bitmap has to become an empty optional here, since an optional holding a null pointer
    // would pass as held.
    return Holding(contents_.bitmap ? std::optional(contents_.bitmap) : std::nullopt);
}

Task<std::string> DataPackageView::GetTextAsync() const { return Holding(contents_.text); }

void DataPackage::SetStorageItems(StorageItemList items, bool readOnly) {
    // An empty list still counts as holding storage items, because only the optional's presence is
    // tested.
    contents_.items = std::move(items);
    contents_.itemsReadOnly = readOnly;
}

void DataPackage::SetBitmap(std::shared_ptr<storage::RandomAccessStreamReference> bitmap) {
    contents_.bitmap = std::move(bitmap);
}

void DataPackage::SetText(std::string text) { contents_.text = std::move(text); }

void DataPackage::FailStorageItemsWith(std::int32_t hresult) { contents_.itemsFailure = hresult; }

// The contents are copied, so later changes to the package don't reach the view. Items and bitmap
// are shared pointers, so both still refer to the same objects.
std::shared_ptr<DataPackageView> DataPackage::GetView() const { return std::make_shared<DataPackageView>(contents_); }

void Clipboard::SetContent(const std::shared_ptr<DataPackage>& content) {
    RequireUiThread();
    if (!content) throw ArgumentNullException("content");
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Comes before any change, so a failed call leaves the content in place and is not recorded. A
    // null package is refused earlier and leaves the failure armed.
    state.ThrowIfArmedLocked();
    state.content = content->GetView();
    state.calls.push_back(state.content);
}

std::shared_ptr<DataPackageView> Clipboard::GetContent() {
    RequireUiThread();
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.ThrowIfArmedLocked();
    // The empty view is made anew for each call and not stored.
    return state.content ? state.content : std::make_shared<DataPackageView>(DataPackageView::Contents{});
}

void Clipboard::PutFromOtherApp(const std::shared_ptr<DataPackage>& content) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Null empties the clipboard. This content is not added to the recorded calls.
    state.content = content ? content->GetView() : nullptr;
}

std::vector<std::shared_ptr<DataPackageView>> Clipboard::SetContentCalls() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.calls;
}

void Clipboard::FailNext(std::int32_t hresult) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // A later call replaces the armed code, and zero disarms it.
    state.failNext = hresult;
}

void Clipboard::Reset() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.content.reset();
    state.calls.clear();
    state.failNext = 0;
}

}  // namespace plat::datatransfer
