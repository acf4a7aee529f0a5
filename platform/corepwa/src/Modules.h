#pragma once

// The core's modules as the stand-in tells them apart: each has its own callbacks (a failure
// raised during an entry goes through the callbacks of the entry's module) and its own call
// counters.

#include "corepwa/module_tables.h"

namespace plat::corepwa {

using ::corepwa::rows::kModuleCount;
using ::corepwa::rows::kModuleTables;
using ::corepwa::rows::ModuleId;
using ::corepwa::rows::ModuleTable;

}  // namespace plat::corepwa
