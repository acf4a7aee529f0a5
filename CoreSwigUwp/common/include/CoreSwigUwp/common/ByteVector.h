#pragma once

// The container proxy ByteVector (see Containers.h).

#include "CoreSwigUwp/common/Containers.h"
