/*
 * Forwards the operations of a key-value store to the core, each through a typed row of the
 * runtime that names the native entry. Calls on a store pass the proxy's own address first, then
 * the key as narrow text, then the value if there is one. Numbers and text come back as plain
 * values. Byte vectors and nested stores come back as non-owning proxies over the core's
 * addresses, while the two constructors here take ownership of the store they create.
 */
#include "CoreSwigUwp/common/KVStore.h"

namespace Brindlewave::Swig::common {
namespace {

using Runtime = CommonPINVOKE;

// The setter and getter rows take a bool as a 32-bit integer, so true crosses as 1 and false as 0.
std::int32_t ToCore(bool value) {
    return value ? 1 : 0;
}

// A borrowed proxy over the address the core returned, made before the row's check so that
// nothing is left behind when it throws.
template <class Proxy, class Row, class... Args>
std::optional<Proxy> Borrowed(Args&&... args) {
    void* address = Runtime::Call<Row>(std::forward<Args>(args)...);
    std::optional<Proxy> proxy;
    // A null address gives an empty optional, so callers must test the result before using it. Any
    // other address is wrapped with ownership off: the proxy's end leaves the core's object alone,
    // and the proxy is usable only while the core keeps that object.
    if (address != nullptr) {
        proxy.emplace(address, false);
    }
    // This runs for a null address too, so a failed call is reported instead of passing for an
    // absent value.
    Runtime::CheckAfter<Row>();
    return proxy;
}

}  // namespace

KVStore::KVStore() : OwnedProxy(Runtime::Invoke<rows::new_KVStore__SWIG_0>(), true) {}

// The base takes ownership before the check in the body runs. If the check throws, the language
// still destroys the finished base, so the new address is not simply dropped.
KVStore::KVStore(const KVStore* other)
    : OwnedProxy(Runtime::Call<rows::new_KVStore__SWIG_1>(getCPtr(other)), true) {
    Runtime::CheckAfter<rows::new_KVStore__SWIG_1>();
}

bool KVStore::getBoolAt(const Text& key) const {
    return Runtime::InvokeBool<rows::KVStore_getBoolAt__SWIG_1>(CPtr(), NarrowArg(key));
}
// No default is applied on this side. The form with a value uses a different row from the one
// without, and the result is the core's answer either way.
bool KVStore::getBoolAt(const Text& key, bool value) const {
    return Runtime::InvokeBool<rows::KVStore_getBoolAt__SWIG_0>(CPtr(), NarrowArg(key),
                                                                ToCore(value));
}
std::uint32_t KVStore::getIntAt(const Text& key) const {
    return Runtime::Invoke<rows::KVStore_getIntAt__SWIG_1>(CPtr(), NarrowArg(key));
}
std::uint32_t KVStore::getIntAt(const Text& key, std::uint32_t value) const {
    return Runtime::Invoke<rows::KVStore_getIntAt__SWIG_0>(CPtr(), NarrowArg(key), value);
}
float KVStore::getFloatAt(const Text& key) const {
    return Runtime::Invoke<rows::KVStore_getFloatAt__SWIG_1>(CPtr(), NarrowArg(key));
}
float KVStore::getFloatAt(const Text& key, float value) const {
    return Runtime::Invoke<rows::KVStore_getFloatAt__SWIG_0>(CPtr(), NarrowArg(key), value);
}
Text KVStore::getStringAt(const Text& key) const {
    return Runtime::InvokeText<rows::KVStore_getStringAt__SWIG_1>(CPtr(), NarrowArg(key));
}
Text KVStore::getStringAt(const Text& key, const Text& value) const {
    return Runtime::InvokeText<rows::KVStore_getStringAt__SWIG_0>(CPtr(), NarrowArg(key),
                                                                  NarrowArg(value));
}
Text KVStore::getWStringAt(const Text& key) const {
    return Runtime::InvokeText<rows::KVStore_getWStringAt__SWIG_1>(CPtr(), NarrowArg(key));
}
// The key stays narrow while the value crosses wide. The argument wrapper has to match the row, as
// the plain string calls send both as narrow text.
Text KVStore::getWStringAt(const Text& key, const Text& value) const {
    return Runtime::InvokeText<rows::KVStore_getWStringAt__SWIG_0>(CPtr(), NarrowArg(key),
                                                                   WideArg(value));
}
std::uintptr_t KVStore::getContextAt(const Text& key) const {
    return Runtime::Invoke<rows::KVStore_getContextAt__SWIG_1>(CPtr(), NarrowArg(key));
}
std::uintptr_t KVStore::getContextAt(const Text& key, std::uintptr_t value) const {
    return Runtime::Invoke<rows::KVStore_getContextAt__SWIG_0>(CPtr(), NarrowArg(key), value);
}
// The key's temporary lives until the whole return expression ends, so its buffer outlasts both
// the core call and the check inside the helper.
std::optional<ByteVector> KVStore::getDataAt(const Text& key) const {
    return Borrowed<ByteVector, rows::KVStore_getDataAt__SWIG_1>(CPtr(), NarrowArg(key));
}
std::optional<ByteVector> KVStore::getDataAt(const Text& key, const ByteVector* value) const {
    return Borrowed<ByteVector, rows::KVStore_getDataAt__SWIG_0>(CPtr(), NarrowArg(key),
                                                                 getCPtr(value));
}
std::optional<KVStore> KVStore::getKVStoreAt(const Text& key) const {
    return Borrowed<KVStore, rows::KVStore_getKVStoreAt__SWIG_1>(CPtr(), NarrowArg(key));
}
std::optional<KVStore> KVStore::getKVStoreAt(const Text& key, const KVStore* value) const {
    return Borrowed<KVStore, rows::KVStore_getKVStoreAt__SWIG_0>(CPtr(), NarrowArg(key),
                                                                 getCPtr(value));
}

void KVStore::setBoolAt(const Text& key, bool value) {
    Runtime::Invoke<rows::KVStore_setBoolAt>(CPtr(), NarrowArg(key), ToCore(value));
}
void KVStore::setIntAt(const Text& key, std::uint32_t value) {
    Runtime::Invoke<rows::KVStore_setIntAt>(CPtr(), NarrowArg(key), value);
}
void KVStore::setFloatAt(const Text& key, float value) {
    Runtime::Invoke<rows::KVStore_setFloatAt>(CPtr(), NarrowArg(key), value);
}
void KVStore::setStringAt(const Text& key, const Text& value) {
    Runtime::Invoke<rows::KVStore_setStringAt>(CPtr(), NarrowArg(key), NarrowArg(value));
}
void KVStore::setWStringAt(const Text& key, const Text& value) {
    Runtime::Invoke<rows::KVStore_setWStringAt>(CPtr(), NarrowArg(key), WideArg(value));
}
void KVStore::setContextAt(const Text& key, std::uintptr_t value) {
    Runtime::Invoke<rows::KVStore_setContextAt>(CPtr(), NarrowArg(key), value);
}
// Only the address of `value` crosses; the caller's proxy is const here and keeps its ownership.
void KVStore::setDataAt(const Text& key, const ByteVector* value) {
    Runtime::Invoke<rows::KVStore_setDataAt>(CPtr(), NarrowArg(key), getCPtr(value));
}
void KVStore::setKVStoreAt(const Text& key, const KVStore* value) {
    Runtime::Invoke<rows::KVStore_setKVStoreAt>(CPtr(), NarrowArg(key), getCPtr(value));
}

// The map is wrapped directly with ownership off, so destroying the returned proxy does not delete
// the core's map.
KVStoreMap KVStore::getKVStoreMap() const {
    return KVStoreMap(Runtime::Invoke<rows::KVStore_getKVStoreMap>(CPtr()), false);
}

}  // namespace Brindlewave::Swig::common
