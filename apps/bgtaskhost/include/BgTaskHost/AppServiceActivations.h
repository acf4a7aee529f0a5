#pragma once

// Serves "brindlewave.Linkdeck.bgappservice" while the host runs: each connection becomes an
// app-service task instance run through the AppServiceTask entry point, and counts as one of
// the host's instances until it ends.

#include <memory>
#include <string_view>

#include "BgTaskHost/EntryPointTable.h"
#include "plat/appmodel/BackgroundTaskHostServer.h"
#include "plat/appmodel/UnixAppServiceTransport.h"

namespace BgTaskHost {

inline constexpr std::string_view kBgAppServiceName = "brindlewave.Linkdeck.bgappservice";

// Starts providing the service on `transport`. `server` and `table` must outlive the
// transport's deliveries (the host closes the transport before they go). Throws what
// UnixAppServiceTransport::Provide throws.
void ProvideBgAppService(plat::appmodel::UnixAppServiceTransport& transport,
                         std::shared_ptr<plat::appmodel::BackgroundTaskHostServer> server,
                         std::shared_ptr<const EntryPointTable> table);

}  // namespace BgTaskHost
