#pragma once

// The container proxy StringVector (see Containers.h).

#include "CoreSwigUwp/common/Containers.h"
