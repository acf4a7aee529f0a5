#pragma once

// The vocabulary of the app service other apps on the PC call: every key and value of a
// request and of its reply is text.

namespace LinkdeckPwa::ExternalAppCommunication::AppServiceApi {

namespace AppServiceCommands {
inline constexpr const char* GetTargetFolder = "GetTargetFolder";
inline constexpr const char* Handshake = "Handshake";
inline constexpr const char* SendFiles = "SendFiles";
inline constexpr const char* SendNote = "SendNote";
}  // namespace AppServiceCommands

namespace MessageKeys {
inline constexpr const char* Command = "Command";
inline constexpr const char* Note = "Note";
inline constexpr const char* TokenList = "TokenList";
inline constexpr const char* Version = "Version";
inline constexpr const char* Error = "Error";
inline constexpr const char* Status = "Status";
inline constexpr const char* TargetFolderPath = "TargetFolderPath";
}  // namespace MessageKeys

namespace StatusValues {
inline constexpr const char* Success = "Success";
inline constexpr const char* Fail = "Fail";
}  // namespace StatusValues

namespace ErrorValues {
inline constexpr const char* InternalError = "InternalError";
inline constexpr const char* UnknownAction = "UnknownAction";
inline constexpr const char* PathNotFound = "PathNotFound";
inline constexpr const char* NoActiveDevice = "NoActiveDevice";
}  // namespace ErrorValues

}  // namespace LinkdeckPwa::ExternalAppCommunication::AppServiceApi
