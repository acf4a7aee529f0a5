#include "plat/bluetooth/RfcommConnectionTrigger.h"

namespace plat::bluetooth {

ValueSet RfcommConnectionTrigger::Fields() const {
    ValueSet fields;
    if (inbound_.LocalServiceId) {
        fields.Insert("localServiceId", inbound_.LocalServiceId->AsString());
    }
    fields.Insert("sdpRecord", Value(inbound_.SdpRecord));
    return fields;
}

}  // namespace plat::bluetooth
