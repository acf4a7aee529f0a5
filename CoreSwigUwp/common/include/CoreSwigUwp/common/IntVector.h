#pragma once

// The container proxy IntVector (see Containers.h).

#include "CoreSwigUwp/common/Containers.h"
