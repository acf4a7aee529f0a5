#pragma once

// The eleven container proxies of `common` in one include: five vectors and six maps, each
// an instance of VectorProxy or MapProxy.

#include "CoreSwigUwp/common/ByteVector.h"
#include "CoreSwigUwp/common/IntVector.h"
#include "CoreSwigUwp/common/KVStoreMap.h"
#include "CoreSwigUwp/common/MapStringString.h"
#include "CoreSwigUwp/common/MapStringWString.h"
#include "CoreSwigUwp/common/MapUintWString.h"
#include "CoreSwigUwp/common/MapWStringString.h"
#include "CoreSwigUwp/common/MapWstringWstring.h"
#include "CoreSwigUwp/common/StringVector.h"
#include "CoreSwigUwp/common/UintVector.h"
#include "CoreSwigUwp/common/WStringVector.h"
