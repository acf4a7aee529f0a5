/*
 * Supplies the native classes that the binder tests script against, and registers them under the
 * "Fixture" names. The registration is the map between both sides: the design names given here are
 * what the tests then reach in their script spelling. Members whose results matter to a test
 * return or throw fixed, recognisable values.
 */
#include "Gadget.h"

#include <mutex>

#include <plat/Exception.h>
#include <plat/jsengine/ScriptClass.h>

namespace plat::jsengine::fixture {

// self_ can be set only once a shared_ptr owns the object, so it is done here and not in a
// constructor. A gadget made by plain make_shared would lack it.
std::shared_ptr<Gadget> Gadget::Create(std::string label, std::int32_t size) {
    auto gadget = std::make_shared<Gadget>();
    gadget->label_ = std::move(label);
    gadget->size_ = size;
    gadget->self_ = gadget;
    return gadget;
}

void Gadget::Fill(std::span<std::uint8_t> buffer) {
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        // Values start at 1 so that written bytes differ from a zeroed buffer. The cast wraps, so
        // index 255 would write 0.
        buffer[i] = static_cast<std::uint8_t>(i + 1);
    }
}

void Gadget::Throw(std::int32_t code) {
    throw PlatformException(code, "gadget failed");
}

void Gadget::ThrowPlain() {
    throw std::runtime_error("plain failure");
}

Plain::~Plain() {
    // engineThread must be set before the last reference goes, or the end is counted as elsewhere.
    if (std::this_thread::get_id() == engineThread) {
        ++endedOnEngineThread;
    } else {
        ++endedElsewhere;
    }
}

namespace {

// Its two parameters fix the arity of the script constructor: `new Fixture.Gadget('one')` is
// refused for that reason.
std::shared_ptr<Gadget> CreateGadget(std::string label, std::int32_t size) {
    return Gadget::Create(std::move(label), size);
}

}  // namespace

void RegisterFixtureScriptClasses() {
    static std::once_flag once;
    // Every BinderTest calls this, but the registry is shared by the process and refuses a class
    // name it already has.
    std::call_once(once, [] {
        ClassRegistry& registry = ClassRegistry::Instance();
        ScriptInterface<ISubscribable>(registry, "Fixture.ISubscribable")
            .Property("IsInvocable", &ISubscribable::IsInvocable);
        ScriptEnum<Mode>(registry, "Fixture.Modes.Mode")
            .Value("Idle", Mode::Idle)
            .Value("Busy", Mode::Busy);
        // A property given only a getter is read-only in script, as Size is; Label also has a
        // setter. The casts on Sum pick one C++ overload each, since the bare name would be
        // ambiguous.
        ScriptClass<Gadget>(registry, "Fixture.Gadget")
            .Factory(&CreateGadget)
            .Implements<ISubscribable>()
            .Method("EchoBool", &Gadget::EchoBool)
            .Method("EchoInt32", &Gadget::EchoInt32)
            .Method("EchoUInt8", &Gadget::EchoUInt8)
            .Method("EchoInt64", &Gadget::EchoInt64)
            .Method("EchoDouble", &Gadget::EchoDouble)
            .Method("EchoString", &Gadget::EchoString)
            .Method("EchoOptional", &Gadget::EchoOptional)
            .Method("EchoMode", &Gadget::EchoMode)
            .Method("EchoBytes", &Gadget::EchoBytes)
            .Method("EchoList", &Gadget::EchoList)
            .Method("EchoSet", &Gadget::EchoSet)
            .Method("EchoMap", &Gadget::EchoMap)
            .Method("EchoAny", &Gadget::EchoAny)
            .Method("Fill", &Gadget::Fill)
            .Method("Sum", static_cast<std::int32_t (Gadget::*)(std::int32_t)>(&Gadget::Sum))
            .Method("Sum",
                    static_cast<std::int32_t (Gadget::*)(std::int32_t, std::int32_t)>(&Gadget::Sum))
            .Property("Label", &Gadget::Label, &Gadget::SetLabel)
            .Property("Size", &Gadget::Size)
            .Property("Onreadystatechange", &Gadget::Onreadystatechange,
                      &Gadget::SetOnreadystatechange)
            .Method("Self", &Gadget::Self)
            .Method("Nothing", &Gadget::Nothing)
            .Method("Accepts", &Gadget::Accepts)
            .Method("Apply", &Gadget::Apply)
            .Method("ComputeAsync", &Gadget::ComputeAsync)
            .Method("Throw", &Gadget::Throw)
            .Method("ThrowPlain", &Gadget::ThrowPlain)
            .Event("OnMessage", &Gadget::OnMessage)
            .Event("Changed", &Gadget::add_Changed, &Gadget::remove_Changed)
            .Property("CreatePeerConnection", &Gadget::CreatePeerConnection)
            .Property("SdpMLineIndex", &Gadget::SdpMLineIndex)
            .Property("IPAddress", &Gadget::IPAddress)
            .Property("ID", &Gadget::ID)
            .Property("TYPE_ARG_NAME", &Gadget::TYPE_ARG_NAME)
            .Property("Oneror", &Gadget::Oneror)
            .Method("toJSON", &Gadget::toJSON)
            .StaticMethod("Version", &Gadget::Version)
            .StaticProperty("Count", &Gadget::Count);
        ScriptClass<Plain>(registry, "Fixture.Inner.Plain").DefaultConstructor();
        // With neither a factory nor a default constructor, the class is known to script but `new`
        // on it throws a TypeError.
        ScriptClass<Hidden>(registry, "Fixture.Hidden");
    });
}

}  // namespace plat::jsengine::fixture
