#pragma once

// The container proxy MapStringString (see Containers.h).

#include "CoreSwigUwp/common/Containers.h"
