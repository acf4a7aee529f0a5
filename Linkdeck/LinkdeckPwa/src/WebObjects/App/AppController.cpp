#include "LinkdeckPwa/WebObjects/App/AppController.h"

namespace LinkdeckPwa::WebObjects::App {

plat::Task<plat::appmodel::AppRestartFailureReason> AppController::Restart() const {
    return plat::appmodel::CoreApplication::Current()->RequestRestartAsync("");
}

}  // namespace LinkdeckPwa::WebObjects::App
