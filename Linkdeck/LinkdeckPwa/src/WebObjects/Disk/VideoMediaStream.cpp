#include "LinkdeckPwa/WebObjects/Disk/VideoMediaStream.h"

#include <fmt/format.h>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::Disk {

using Brindlewave::UiCommon::Logger;

std::shared_ptr<VideoMediaStream> VideoMediaStream::CreateVideoMediaStream(
    std::shared_ptr<plat::media::MediaPlaybackList> playlist) {
    if (!playlist) throw plat::ArgumentNullException("The playlist is null.");
    auto context = plat::SyncContext::Current();
    if (!context) throw plat::InvalidOperationException("A video stream needs a thread with a SyncContext.");
    auto stream = std::make_shared<VideoMediaStream>(playlist, std::move(context));
    std::weak_ptr<VideoMediaStream> weak = stream;
    (void)playlist->ItemFailed.Add(
        [weak](const std::shared_ptr<plat::media::MediaPlaybackList>&, const plat::media::MediaPlaybackItemFailedEventArgs& args) {
            if (const auto self = weak.lock()) {
                (void)self->syncContext_->TryPost([self, error = args.Error] { self->OnItemFailed(error); });
            }
        });
    return stream;
}

void VideoMediaStream::OnItemFailed(const plat::media::MediaPlaybackItemError& error) {
    const auto text = error.ExtendedError ? Brindlewave::Errors::ExceptionUtils::FormatException(error.ExtendedError)
                                          : std::string();
    Logger::Log(fmt::format("Failed playing video: errorCode={0} description={1}", static_cast<int>(error.ErrorCode),
                            text));
    Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(ItemFailed, *this, text);
}

}  // namespace LinkdeckPwa::WebObjects::Disk
