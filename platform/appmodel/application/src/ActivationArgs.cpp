/*
 * Turns the two enumerations into text, each with a switch that returns from every case and falls
 * through to the number only when nothing matched.
 */
#include "plat/appmodel/ActivationArgs.h"

namespace plat::appmodel {

std::string ToString(ActivationKind kind) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a member is added.
    switch (kind) {
        case ActivationKind::Launch: return "Launch";
        case ActivationKind::Search: return "Search";
        case ActivationKind::ShareTarget: return "ShareTarget";
        case ActivationKind::File: return "File";
        case ActivationKind::Protocol: return "Protocol";
        case ActivationKind::ToastNotification: return "ToastNotification";
        case ActivationKind::StartupTask: return "StartupTask";
        case ActivationKind::CommandLineLaunch: return "CommandLineLaunch";
        case ActivationKind::PhoneCallActivation: return "PhoneCallActivation";
    }
    // A kind cast from 7, for example, gives "7". The cast is needed because a scoped enumeration
    // does not convert to an integer by itself.
    return std::to_string(static_cast<std::int32_t>(kind));
}

std::string ToString(ApplicationExecutionState state) {
    switch (state) {
        case ApplicationExecutionState::NotRunning: return "NotRunning";
        case ApplicationExecutionState::Running: return "Running";
        case ApplicationExecutionState::Suspended: return "Suspended";
        case ApplicationExecutionState::Terminated: return "Terminated";
        case ApplicationExecutionState::ClosedByUser: return "ClosedByUser";
    }
    return std::to_string(static_cast<std::int32_t>(state));
}

}  // namespace plat::appmodel
