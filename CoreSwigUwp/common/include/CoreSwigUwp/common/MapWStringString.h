#pragma once

// The container proxy MapWStringString (see Containers.h).

#include "CoreSwigUwp/common/Containers.h"
