#pragma once

// Replacing a store node retires every view the program holds into it.

#include <string>

#include "Objects.h"

namespace plat::corepwa {

// Drops the views of `node` itself, of its entry map and of its data.
void DropNodeViews(KVStore& node);

// Puts `node` under `key`, retiring the views of a node it replaces.
void ReplaceNode(KVStore& store, const std::string& key, KVStore node);

}  // namespace plat::corepwa
