#pragma once

// The page's view of the error-reporting consent switches.

#include <optional>

namespace LinkdeckPwa::WebObjects {

class ErrorReportingController {
public:
    [[nodiscard]] std::optional<bool> GetIsReportingEnabled() const;
    // None removes the stored switch.
    void SetIsErrorReportingEnabled(std::optional<bool> enabled);
    void SetIsReportingEnabled(std::optional<bool> enabled);
};

}  // namespace LinkdeckPwa::WebObjects
