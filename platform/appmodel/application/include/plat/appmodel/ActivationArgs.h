/*
 * Carries the facts of one activation from the host to the application's handlers. Each class
 * derived from ActivatedEventArgs fixes its own ActivationKind in its constructor and passes the
 * previous state up, so code that receives an IActivatedEventArgs can read Kind() and then cast to
 * the matching class. Values go in through constructors and come out through const accessors.
 * BackgroundActivatedEventArgs stands outside that hierarchy and reaches the application through a
 * handler of its own.
 */
#pragma once

// How the app was activated: the kind (with the platform's published numbers), the state the
// app was in before, and what each kind carries.
//
// Activation arguments are immutable once made; they are shared between the host and the
// handlers that run on after the activation call returned.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "plat/ValueSet.h"
#include "plat/appmodel/BackgroundTaskInstance.h"
#include "plat/datatransfer/Share.h"

namespace plat::appmodel {

// The fixed underlying type lets a variable hold any 32-bit number, including one without a member
// here, so code that switches on a kind has to cope with values that match no case.
enum class ActivationKind : std::int32_t {
    Launch = 0,
    Search = 1,
    ShareTarget = 2,
    File = 3,
    Protocol = 4,
    ToastNotification = 1010,
    StartupTask = 1020,
    CommandLineLaunch = 1021,
    PhoneCallActivation = 1025,
};

// NotRunning is zero, so a value-initialised state reads as an app that was not running before.
enum class ApplicationExecutionState : std::int32_t {
    NotRunning = 0,
    Running = 1,
    Suspended = 2,
    Terminated = 3,
    ClosedByUser = 4,
};

// The member's name ("CommandLineLaunch"); a value outside the enumeration gives its number.
[[nodiscard]] std::string ToString(ActivationKind kind);
[[nodiscard]] std::string ToString(ApplicationExecutionState state);

// Where the launch image is while the app starts.
struct SplashScreenLocation {
    // All four values default to zero, and that is what ActivatedEventArgs reports, since it makes
    // its splash screen without a location.
    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 0;
};

class SplashScreen {
public:
    // The default argument makes this the default constructor too, which the make_shared call in
    // ActivatedEventArgs relies on.
    explicit SplashScreen(SplashScreenLocation location = {}) : location_(location) {}
    [[nodiscard]] SplashScreenLocation ImageLocation() const noexcept { return location_; }

private:
    SplashScreenLocation location_;
};

// Copying is deleted, so a derived object cannot be sliced to its common part; handlers pass it on
// by shared pointer. The virtual destructor lets the last owner release it through this interface.
class IActivatedEventArgs {
public:
    IActivatedEventArgs() = default;
    IActivatedEventArgs(const IActivatedEventArgs&) = delete;
    IActivatedEventArgs& operator=(const IActivatedEventArgs&) = delete;
    virtual ~IActivatedEventArgs() = default;

    [[nodiscard]] virtual ActivationKind Kind() const = 0;
    [[nodiscard]] virtual ApplicationExecutionState PreviousExecutionState() const = 0;
    // Inside this class the method's name hides the type's, so the return type has to be written
    // appmodel::SplashScreen; the same holds in the derived class.
    [[nodiscard]] virtual std::shared_ptr<appmodel::SplashScreen> SplashScreen() const = 0;
};

// The common part, and the whole of the kinds that carry nothing more (a phone-call
// activation, for one).
class ActivatedEventArgs : public IActivatedEventArgs {
public:
    // The splash screen is made here, one for each event, so SplashScreen() never returns null,
    // even for kinds that have no launch image to speak of.
    ActivatedEventArgs(ActivationKind kind, ApplicationExecutionState previous)
        : kind_(kind), previous_(previous), splash_(std::make_shared<appmodel::SplashScreen>()) {}

    [[nodiscard]] ActivationKind Kind() const override { return kind_; }
    [[nodiscard]] ApplicationExecutionState PreviousExecutionState() const override {
        return previous_;
    }
    // Hands out shared ownership, so a caller may keep the splash screen after the event itself is
    // gone.
    [[nodiscard]] std::shared_ptr<appmodel::SplashScreen> SplashScreen() const override {
        return splash_;
    }

private:
    ActivationKind kind_;
    ApplicationExecutionState previous_;
    std::shared_ptr<appmodel::SplashScreen> splash_;
};

// The host makes this one itself from a plain argument string, and it goes to OnLaunched rather
// than OnActivated.
class LaunchActivatedEventArgs final : public ActivatedEventArgs {
public:
    LaunchActivatedEventArgs(std::string arguments, ApplicationExecutionState previous)
        : ActivatedEventArgs(ActivationKind::Launch, previous), arguments_(std::move(arguments)) {}
    // The reference points into this object. A handler that goes on asynchronously must keep the
    // shared pointer to the event, or copy the string, before it returns.
    [[nodiscard]] const std::string& Arguments() const noexcept { return arguments_; }

private:
    std::string arguments_;
};

// Keeps the command line and its directory together as one value, stored inside the event and so
// living exactly as long as it does.
class CommandLineActivationOperation {
public:
    CommandLineActivationOperation(std::string arguments, std::string currentDirectory)
        : arguments_(std::move(arguments)), currentDirectory_(std::move(currentDirectory)) {}
    [[nodiscard]] const std::string& Arguments() const noexcept { return arguments_; }
    [[nodiscard]] const std::string& CurrentDirectoryPath() const noexcept {
        return currentDirectory_;
    }

private:
    std::string arguments_;
    std::string currentDirectory_;
};

class CommandLineActivatedEventArgs final : public ActivatedEventArgs {
public:
    // The previous state stands between the two strings. With the directory left out,
    // CurrentDirectoryPath() gives an empty string, so a reader must allow for that.
    CommandLineActivatedEventArgs(std::string arguments, ApplicationExecutionState previous,
                                  std::string currentDirectory = {})
        : ActivatedEventArgs(ActivationKind::CommandLineLaunch, previous),
          operation_(std::move(arguments), std::move(currentDirectory)) {}
    [[nodiscard]] const CommandLineActivationOperation& Operation() const noexcept {
        return operation_;
    }

private:
    CommandLineActivationOperation operation_;
};

// Holds both what the toast carried as its argument and what the user entered, the latter as a
// ValueSet that is moved in and then only read.
class ToastNotificationActivatedEventArgs final : public ActivatedEventArgs {
public:
    ToastNotificationActivatedEventArgs(std::string argument, ValueSet userInput,
                                        ApplicationExecutionState previous)
        : ActivatedEventArgs(ActivationKind::ToastNotification, previous),
          argument_(std::move(argument)),
          userInput_(std::move(userInput)) {}
    [[nodiscard]] const std::string& Argument() const noexcept { return argument_; }
    // As with Argument(), the reference is valid only while the event lives.
    [[nodiscard]] const ValueSet& UserInput() const noexcept { return userInput_; }

private:
    std::string argument_;
    ValueSet userInput_;
};

// Shares the operation with whoever made it, so the operation can outlive this event when a
// handler copies the pointer.
class ShareTargetActivatedEventArgs final : public ActivatedEventArgs {
public:
    ShareTargetActivatedEventArgs(std::shared_ptr<datatransfer::ShareOperation> operation,
                                  ApplicationExecutionState previous)
        : ActivatedEventArgs(ActivationKind::ShareTarget, previous),
          operation_(std::move(operation)) {}
    // The accessor has the same name as the type it returns, hence the datatransfer::
    // qualification here and on the field. Copy the returned pointer to keep the operation; the
    // reference alone ends with the event.
    [[nodiscard]] const std::shared_ptr<datatransfer::ShareOperation>& ShareOperation()
        const noexcept {
        return operation_;
    }

private:
    std::shared_ptr<datatransfer::ShareOperation> operation_;
};

// An in-process background task or an app-service connection, delivered on the UI thread.
class BackgroundActivatedEventArgs {
public:
    // Takes the instance without a kind or a previous state. Owning the pointer keeps the instance
    // object in memory but does not stop the task from ending; that needs a deferral, which the
    // host takes before it queues the delivery.
    explicit BackgroundActivatedEventArgs(std::shared_ptr<IBackgroundTaskInstance> instance)
        : instance_(std::move(instance)) {}
    [[nodiscard]] const std::shared_ptr<IBackgroundTaskInstance>& TaskInstance() const noexcept {
        return instance_;
    }

private:
    std::shared_ptr<IBackgroundTaskInstance> instance_;
};

}  // namespace plat::appmodel
