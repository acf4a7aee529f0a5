#pragma once

// The container proxy UintVector (see Containers.h).

#include "CoreSwigUwp/common/Containers.h"
