#pragma once

// The message kinds and states script sees. The numbers reach script and equal the core's
// own (sms_model::SmsMessage::Type and ::Status), so they are fixed.

#include <cstdint>

namespace LinkdeckBtPwa::Obex::model::sms {

enum class SmsType : std::int32_t { SMS = 0, MMS = 1, EMAIL = 2, IM = 3 };

enum class SmsStatus : std::int32_t { UNREAD = 0, READ = 1, QUEUED = 2, SENDING = 3, SENT = 4, FAILED = 5 };

}  // namespace LinkdeckBtPwa::Obex::model::sms
