#pragma once

// One read-write property of a script model: `name()` reads it, `put_name(value)` replaces
// it, and it starts at the type's default (none for texts, lists and byte arrays). Models
// list their fields once as an X-macro table, which both the class body and its script
// declaration expand, so the two cannot drift.

#include <utility>

#define LINKDECK_MODEL_FIELD(Type, name)                                 \
public:                                                                   \
    [[nodiscard]] const Type& name() const noexcept { return _##name; }  \
    void put_##name(Type value) { _##name = std::move(value); }          \
                                                                          \
private:                                                                  \
    Type _##name{};
