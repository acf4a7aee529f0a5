#pragma once

// How a phonebook entry changed; a value without a member passes through unchanged.

#include <cstdint>

namespace Brindlewave::Swig::contacts_model {

enum class ContactChange : std::int32_t {
    CONTACTCHANGE_ADDED = 0,
    CONTACTCHANGE_MODIFIED = 1,
    CONTACTCHANGE_REMOVED = 2,
};

}  // namespace Brindlewave::Swig::contacts_model
