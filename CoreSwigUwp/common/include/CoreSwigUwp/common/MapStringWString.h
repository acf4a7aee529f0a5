#pragma once

// The container proxy MapStringWString (see Containers.h).

#include "CoreSwigUwp/common/Containers.h"
