#pragma once

// What the window shows while the web application starts, told when the web application's
// first page has loaded; and the fixed string resources (colour texts) the native pages paint
// with.

#include <string_view>

namespace LinkdeckUniversalClient::Resources {

class LoadingPage {
public:
    LoadingPage() = default;
    LoadingPage(const LoadingPage&) = delete;
    LoadingPage& operator=(const LoadingPage&) = delete;
    virtual ~LoadingPage() = default;

    // `externalPageNavSuccess`: whether the web application's own page loaded (false when
    // the offline page stands in for it). Runs on the caller's thread.
    virtual void OnDismissed(bool externalPageNavSuccess) = 0;
};

// Keys of the fixed string resources; each value is a colour text ColorHelper reads.
struct LoadingColorKeys {
    static constexpr std::string_view LoadingBackgroundColor = "LoadingBackgroundColor";
    static constexpr std::string_view LoadingForegroundColor = "LoadingForegroundColor";
    static constexpr std::string_view TitlebarBackground = "TitlebarBackground";
    static constexpr std::string_view TitlebarForeground = "TitlebarForeground";
    static constexpr std::string_view OfflineTitlebarBackground = "OfflineTitlebarBackground";
    static constexpr std::string_view OfflineTitlebarForeground = "OfflineTitlebarForeground";
};

}  // namespace LinkdeckUniversalClient::Resources
