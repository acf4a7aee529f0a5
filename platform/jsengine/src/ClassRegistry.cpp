/*
 * Holds the process-wide lists of classes, enumerations and member groups that script can see, and
 * turns native names into script names. The Add calls refuse duplicates and hand back a reference
 * for the caller to fill in; lookups by type or full name and listings by namespace read the same
 * lists. One mutex guards the lists, and each entry sits behind a unique_ptr, so a pointer handed
 * out stays valid as its list grows. When script calls a member, Callable picks the overload by
 * argument count.
 */
#include <plat/jsengine/ClassRegistry.h>

#include <cctype>

#include <plat/Exception.h>
#include <plat/jsengine/detail/Private.h>

namespace plat::jsengine {

namespace {

// The cast matters here and in the two helpers below: the cctype functions are undefined for
// negative values, which a signed char holds for non-ASCII bytes.
bool IsUpper(char c) {
    return std::isupper(static_cast<unsigned char>(c)) != 0;
}
bool IsLower(char c) {
    return std::islower(static_cast<unsigned char>(c)) != 0;
}
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Splits at the last dot: "App.Ui.Button" gives "App.Ui" and "Button". "Button", ".Button" and
// "App." throw, since one half would be missing or empty.
std::pair<std::string, std::string> SplitName(const std::string& fullName) {
    const auto dot = fullName.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == fullName.size()) {
        throw InvalidOperationException("A script class needs a dotted name: " + fullName);
    }
    return {fullName.substr(0, dot), fullName.substr(dot + 1)};
}

bool InNamespace(const std::string& candidate, const std::string& ns) {
    // Nested namespaces count too, but only at a dot: "App" takes in "App.Ui" and not "Apple". The
    // size test comes first so that the character after the prefix exists.
    return candidate == ns ||
           (candidate.size() > ns.size() && candidate.compare(0, ns.size(), ns) == 0 &&
            candidate[ns.size()] == '.');
}

template <typename Info, typename Match>
const Info* FirstOf(const std::vector<std::unique_ptr<Info>>& items, Match match) {
    for (const auto& item : items) {
        if (match(*item)) {
            return item.get();
        }
    }
    return nullptr;
}

template <typename Info>
std::vector<const Info*> AllIn(const std::vector<std::unique_ptr<Info>>& items,
                               const std::string& ns) {
    std::vector<const Info*> out;
    for (const auto& item : items) {
        if (InNamespace(item->nameSpace, ns)) {
            out.push_back(item.get());
        }
    }
    return out;
}

}  // namespace

std::string ScriptName(std::string_view name) {
    std::string out(name);
    std::size_t run = 0;
    while (run < out.size() && IsUpper(out[run])) {
        ++run;
    }
    // A run of capitals gives up its last letter when a word follows: "URLPath" has a run of 4,
    // cut to 3, and becomes "urlPath". "ToString" has a run of 1 and becomes "toString"; "ID" ends
    // with its run and becomes "id".
    if (run > 1 && run < out.size() && IsLower(out[run])) {
        --run;  // that letter starts the next word
    }
    for (std::size_t i = 0; i < run; ++i) {
        out[i] = Lower(out[i]);
    }
    return out;
}

std::string EventName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        c = Lower(c);
    }
    return out;
}

namespace detail {

void Callable::Add(std::size_t arity, Invoker invoker) {
    // emplace leaves an existing entry alone, so the first overload of an arity stays in place
    // when a second one is refused.
    if (!byArity.emplace(arity, std::move(invoker)).second) {
        throw InvalidOperationException(owner + "." + scriptName + ": two overloads take " +
                                        std::to_string(arity) + " arguments");
    }
}

JSValueRef Callable::Call(const CallFrame& frame) const {
    auto it = byArity.find(frame.argc);
    if (it == byArity.end()) {
        // With overloads for 0 and 2 arguments, a call with 1 throws, while a call with 3 goes to
        // the overload for 2. byArity must stay ordered, since its last key is taken as the
        // largest arity.
        if (byArity.empty() || frame.argc < byArity.rbegin()->first) {
            throw TypeError(owner + "." + scriptName + ": no overload takes " +
                            std::to_string(frame.argc) + " arguments");
        }
        it = std::prev(byArity.end());  // extra arguments are dropped
    }
    try {
        return it->second(frame);
    } catch (const ScriptError& e) {
        // Only a ScriptError gains the member's name; other exceptions pass through unchanged.
        throw e.Prefixed(owner + "." + scriptName + ": ");
    }
}

void MemberTable::CheckFree(const std::string& owner, const std::string& name) const {
    if (methods.contains(name) || properties.contains(name) || events.contains(name)) {
        throw InvalidOperationException(owner + ": two members are named '" + name + "' in script");
    }
}

ClassInfo::ClassInfo(std::string full, std::type_index t) : fullName(std::move(full)), type(t) {
    // Reads the member, because the parameter has been moved from by now.
    std::tie(nameSpace, shortName) = SplitName(fullName);
}

void* ClassInfo::CastTo(void* self, std::type_index target) const {
    // Matches the exact type only; null tells the caller that no cast to the target was listed.
    for (const auto& [type, cast] : casts) {
        if (type == target) {
            return cast(self);
        }
    }
    return nullptr;
}

}  // namespace detail

ClassRegistry& ClassRegistry::Instance() {
    static ClassRegistry registry;
    return registry;
}

detail::ClassInfo& ClassRegistry::AddClass(const std::string& fullName, std::type_index type) {
    std::lock_guard lock(mutex_);
    for (const auto& c : classes_) {
        if (c->fullName == fullName || c->type == type) {
            throw InvalidOperationException("The script class is registered twice: " + fullName);
        }
    }
    // The ClassInfo constructor throws on a name without a usable dot before the list is touched,
    // so a failed registration leaves no entry behind.
    return *classes_.emplace_back(std::make_unique<detail::ClassInfo>(fullName, type));
}

detail::EnumInfo& ClassRegistry::AddEnum(const std::string& fullName) {
    std::lock_guard lock(mutex_);
    for (const auto& e : enums_) {
        if (e->fullName == fullName) {
            throw InvalidOperationException("The script enumeration is registered twice: " +
                                            fullName);
        }
    }
    auto info = std::make_unique<detail::EnumInfo>();
    info->fullName = fullName;
    std::tie(info->nameSpace, info->shortName) = SplitName(fullName);
    return *enums_.emplace_back(std::move(info));
}

detail::InterfaceInfo& ClassRegistry::AddInterface(const std::string& fullName,
                                                   std::type_index type) {
    std::lock_guard lock(mutex_);
    for (const auto& i : interfaces_) {
        if (i->fullName == fullName || i->type == type) {
            throw InvalidOperationException("The member group is registered twice: " + fullName);
        }
    }
    // The name is kept whole and never split, so a member group needs no dot in it.
    return *interfaces_.emplace_back(new detail::InterfaceInfo{fullName, type, {}});
}

const detail::ClassInfo* ClassRegistry::FindClass(std::type_index type) const {
    std::lock_guard lock(mutex_);
    return FirstOf(classes_, [&](const auto& c) { return c.type == type; });
}

const detail::ClassInfo* ClassRegistry::FindClass(const std::string& fullName) const {
    std::lock_guard lock(mutex_);
    return FirstOf(classes_, [&](const auto& c) { return c.fullName == fullName; });
}

const detail::InterfaceInfo* ClassRegistry::FindInterface(std::type_index type) const {
    std::lock_guard lock(mutex_);
    return FirstOf(interfaces_, [&](const auto& i) { return i.type == type; });
}

std::vector<const detail::ClassInfo*> ClassRegistry::ClassesIn(const std::string& ns) const {
    std::lock_guard lock(mutex_);
    return AllIn(classes_, ns);
}

std::vector<const detail::EnumInfo*> ClassRegistry::EnumsIn(const std::string& ns) const {
    std::lock_guard lock(mutex_);
    return AllIn(enums_, ns);
}

}  // namespace plat::jsengine
