#include "ObexTestSupport.h"

#include <iterator>

namespace ObexLib::Testing {

Bytes Trace(const std::string& name) {
    std::ifstream file(std::string(OBEXLIB_TEST_DATA_DIR) + "/" + name + ".hex");
    if (!file) {
        ADD_FAILURE() << "missing trace " << name;
        return {};
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return FromHex(text);
}

}  // namespace ObexLib::Testing
