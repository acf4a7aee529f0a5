#pragma once

// The container proxy MapUintWString (see Containers.h).

#include "CoreSwigUwp/common/Containers.h"
