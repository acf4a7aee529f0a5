#pragma once

// Lets the page restart the app. A restart that succeeds ends the process, so script only
// ever sees a failure reason.

#include <plat/Task.h>
#include <plat/appmodel/Launcher.h>

namespace LinkdeckPwa::WebObjects::App {

class AppController {
public:
    [[nodiscard]] plat::Task<plat::appmodel::AppRestartFailureReason> Restart() const;
};

}  // namespace LinkdeckPwa::WebObjects::App
