#pragma once

// The container proxy MapWstringWstring (see Containers.h).

#include "CoreSwigUwp/common/Containers.h"
