#include "LinkdeckPwa/WebObjects/ToastActivator.h"

#include <exception>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"

namespace LinkdeckPwa::WebObjects {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

void ToastActivator::OnActivated(std::shared_ptr<ToastData> data) {
    try {
        DelegateExtensions::InvokeConditionally(activated_, *this, std::move(data));
    } catch (...) {
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "OnActivated");
    }
}

}  // namespace LinkdeckPwa::WebObjects
