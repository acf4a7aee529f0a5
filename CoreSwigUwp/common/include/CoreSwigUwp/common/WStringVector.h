#pragma once

// The container proxy WStringVector (see Containers.h).

#include "CoreSwigUwp/common/Containers.h"
