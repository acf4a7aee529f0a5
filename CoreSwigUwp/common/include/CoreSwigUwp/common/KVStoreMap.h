#pragma once

// The container proxy KVStoreMap (see Containers.h).

#include "CoreSwigUwp/common/Containers.h"
