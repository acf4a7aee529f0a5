#include "LinkdeckPwa/WebObjects/ClipboardProvider.h"

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Disk/UiContext.h"
#include "plat/TaskCombinators.h"
#include "plat/datatransfer/Clipboard.h"
#include "plat/imaging/ImageCodec.h"

namespace LinkdeckPwa::WebObjects {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using plat::datatransfer::Clipboard;
using plat::datatransfer::StandardDataFormats;

namespace {

// Reads the whole stream from its start.
plat::Task<std::vector<std::uint8_t>> ReadAll(
    std::shared_ptr<plat::storage::IRandomAccessStream> stream) {
    std::vector<std::uint8_t> bytes;
    constexpr std::uint32_t kChunk = 1U << 20;
    for (std::uint64_t offset = 0;;) {
        auto chunk = co_await stream->ReadAtAsync(offset, kChunk);
        if (chunk.empty()) break;
        offset += chunk.size();
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    co_return bytes;
}

// The clipboard's picture as a JPEG at its own size.
plat::Task<std::vector<std::uint8_t>> ConvertToJpeg(
    std::shared_ptr<plat::storage::RandomAccessStreamReference> bitmap) {
    co_await plat::SwitchTo(plat::ThreadPool::Default());
    const auto stream = co_await bitmap->OpenReadAsync();
    const auto bytes = co_await ReadAll(stream);
    stream->Dispose();
    co_return plat::imaging::EncodeJpeg(plat::imaging::DecodeImage(bytes));
}

}  // namespace

ClipboardProvider::ClipboardProvider() : syncContext_(Disk::RequireSyncContext()) {}

plat::Task<std::shared_ptr<Disk::ReadFromDiskResult>> ClipboardProvider::GetClipboardImage() {
    Logger::LogFunction();
    co_await plat::SwitchTo(syncContext_);
    std::exception_ptr failure;
    try {
        const auto content = Clipboard::GetContent();
        if (!content->Contains(StandardDataFormats::Bitmap)) {
            Logger::Log("Clipboard doesn't contain bitmap");
            co_return nullptr;
        }
        Logger::Log("Clipboard contains bitmap");
        const auto bitmap = co_await content->GetBitmapAsync();
        auto jpeg = co_await ConvertToJpeg(bitmap);
        const auto size = static_cast<std::uint32_t>(jpeg.size());
        co_return std::make_shared<Disk::ReadFromDiskResult>(size, std::move(jpeg), false);
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::Log(fmt::format("ex={0}", ExceptionUtils::ToStringNoStack(failure)));
    std::rethrow_exception(failure);
}

plat::Task<std::vector<std::shared_ptr<Disk::StorageItemWrapper>>>
ClipboardProvider::GetClipboardFiles() {
    Logger::LogFunction();
    co_await plat::SwitchTo(syncContext_);
    std::exception_ptr failure;
    try {
        std::vector<std::shared_ptr<Disk::StorageItemWrapper>> files;
        const auto content = Clipboard::GetContent();
        if (content->Contains(StandardDataFormats::StorageItems)) {
            const auto items = co_await content->GetStorageItemsAsync();
            for (const auto& item : items) {
                if (!item || !item->IsOfType(plat::storage::StorageItemTypes::File)) continue;
                files.push_back(std::make_shared<Disk::StorageItemWrapper>(
                    std::static_pointer_cast<plat::storage::StorageFile>(item)));
            }
        }
        Logger::Log(fmt::format("Clipboard contains {0} files", files.size()));
        co_return files;
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::Log(level_enum::err, fmt::format("ex={0}", ExceptionUtils::ToStringNoStack(failure)));
    std::rethrow_exception(failure);
}

}  // namespace LinkdeckPwa::WebObjects
