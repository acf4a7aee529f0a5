#pragma once

// A list of the core's media pipelines, which the program only makes and releases.

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/avstack_base/AVStackBasePINVOKE.h"

namespace Brindlewave::Swig::avstack_base {

class MediaPipelineImplList
    : public OwnedProxy<AVStackBasePINVOKE,
                        ::corepwa::rows::avstack_base::delete_MediaPipelineImplList> {
public:
    // A new empty core list, owned.
    MediaPipelineImplList()
        : OwnedProxy(
              AVStackBasePINVOKE::Call<::corepwa::rows::avstack_base::new_MediaPipelineImplList>(),
              true) {}
    MediaPipelineImplList(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
};

}  // namespace Brindlewave::Swig::avstack_base
