#include "plat/ioc/TypeName.h"

namespace plat::ioc::detail {

std::string DottedName(std::string_view qualified) {
    std::string dotted;
    dotted.reserve(qualified.size());
    for (std::size_t i = 0; i < qualified.size(); ++i) {
        if (qualified[i] == ':' && i + 1 < qualified.size() && qualified[i + 1] == ':') {
            dotted.push_back('.');
            ++i;
        } else {
            dotted.push_back(qualified[i]);
        }
    }
    return dotted;
}

}  // namespace plat::ioc::detail
