#pragma once

// The system clipboard, in memory: there is one per process, as there is one per session on
// the platform. Like the platform's, it must be used from a UI thread (a thread with a
// current SyncContext); elsewhere every call fails with PlatformException 0x8001010E. The
// last content set wins.

#include <cstdint>
#include <memory>
#include <vector>

#include "plat/datatransfer/DataPackage.h"

namespace plat::datatransfer {

class Clipboard {
public:
    Clipboard() = delete;

    static void SetContent(const std::shared_ptr<DataPackage>& content);
    // What is on the clipboard now (an empty view when nothing is).
    [[nodiscard]] static std::shared_ptr<DataPackageView> GetContent();

    // Test controls, from any thread.
    // Content put there by another app.
    static void PutFromOtherApp(const std::shared_ptr<DataPackage>& content);
    // The views of every SetContent, in order.
    [[nodiscard]] static std::vector<std::shared_ptr<DataPackageView>> SetContentCalls();
    // The next SetContent or GetContent fails with PlatformException `hresult`.
    static void FailNext(std::int32_t hresult);
    // Empties the clipboard and forgets the recorded calls and armed failures.
    static void Reset();
};

// A clean clipboard for a test's scope.
class ScopedClipboard {
public:
    ScopedClipboard() { Clipboard::Reset(); }
    ~ScopedClipboard() { Clipboard::Reset(); }
    ScopedClipboard(const ScopedClipboard&) = delete;
    ScopedClipboard& operator=(const ScopedClipboard&) = delete;
};

}  // namespace plat::datatransfer
