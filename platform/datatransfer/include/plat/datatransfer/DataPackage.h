#pragma once

// What one app offers another through the clipboard: storage items, a bitmap, text, the
// operation it asks for and a title and description. A package is filled on one thread and
// then only read; its view is a snapshot taken when the clipboard receives it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/Task.h"
#include "plat/storage/RandomAccessStreamReference.h"
#include "plat/storage/StorageItems.h"

namespace plat::datatransfer {

enum class DataPackageOperation : std::uint32_t {
    None = 0,
    Copy = 1,
    Move = 2,
    Link = 4,
};

struct StandardDataFormats {
    static constexpr std::string_view Text = "Text";
    static constexpr std::string_view StorageItems = "Shell IDList Array";
    static constexpr std::string_view Bitmap = "Bitmap";
};

struct DataPackagePropertySet {
    std::string Title;
    std::string Description;
};

using StorageItemList = std::vector<std::shared_ptr<storage::IStorageItem>>;

// The contents of a package, read-only.
class DataPackageView {
public:
    struct Contents {
        std::optional<StorageItemList> items;
        bool itemsReadOnly = true;
        std::shared_ptr<storage::RandomAccessStreamReference> bitmap;
        std::optional<std::string> text;
        DataPackageOperation requestedOperation = DataPackageOperation::None;
        DataPackagePropertySet properties;
        // When non-zero, the package claims storage items but reading them fails with this
        // HRESULT (what a drag from some shell views does).
        std::int32_t itemsFailure = 0;
    };

    explicit DataPackageView(Contents contents) : contents_(std::move(contents)) {}

    [[nodiscard]] bool Contains(std::string_view format) const;
    // A format the package does not hold fails with PlatformException 0x80040064 (DV_E_FORMATETC).
    // Every item handed out is granted to the app (StorageAccess::Grant), as the platform lets
    // an app reach what the user gave it.
    [[nodiscard]] Task<StorageItemList> GetStorageItemsAsync() const;
    [[nodiscard]] Task<std::shared_ptr<storage::RandomAccessStreamReference>> GetBitmapAsync() const;
    [[nodiscard]] Task<std::string> GetTextAsync() const;
    [[nodiscard]] DataPackageOperation RequestedOperation() const noexcept { return contents_.requestedOperation; }
    [[nodiscard]] const DataPackagePropertySet& Properties() const noexcept { return contents_.properties; }
    [[nodiscard]] bool StorageItemsReadOnly() const noexcept { return contents_.itemsReadOnly; }

private:
    Contents contents_;
};

class DataPackage {
public:
    void SetStorageItems(StorageItemList items, bool readOnly = true);
    void SetBitmap(std::shared_ptr<storage::RandomAccessStreamReference> bitmap);
    void SetText(std::string text);
    // Test control: the view claims storage items, and reading them fails with `hresult`.
    void FailStorageItemsWith(std::int32_t hresult);
    [[nodiscard]] const std::optional<StorageItemList>& StorageItems() const noexcept { return contents_.items; }
    [[nodiscard]] bool StorageItemsReadOnly() const noexcept { return contents_.itemsReadOnly; }
    [[nodiscard]] const std::optional<std::string>& Text() const noexcept { return contents_.text; }
    [[nodiscard]] DataPackageOperation RequestedOperation() const noexcept { return contents_.requestedOperation; }
    void SetRequestedOperation(DataPackageOperation operation) noexcept { contents_.requestedOperation = operation; }
    [[nodiscard]] DataPackagePropertySet& Properties() noexcept { return contents_.properties; }

    [[nodiscard]] std::shared_ptr<DataPackageView> GetView() const;

private:
    DataPackageView::Contents contents_;
};

}  // namespace plat::datatransfer
