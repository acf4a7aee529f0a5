/*
 * Simulates a phone's Apple Notification Center Service on a SimGattServer. Post and Remove change
 * the stored notifications and announce each change on the notification source, and a new
 * subscriber is first told about those that already exist. The client then writes commands to the
 * control point, which either record an action or build an attribute answer that goes out in
 * pieces on the data source. Setters shape those answers: split points, attribute order, delay and
 * strictness. State is guarded by mutex_ and copied out before sending, because Announce and
 * SendData take the lock themselves.
 */
#include "plat/bluetooth/sim/SimAncsServer.h"

#include <algorithm>

namespace plat::bluetooth::sim {

namespace {

using Props = GattCharacteristicProperties;

// Attributes whose request carries a 2-byte maximum length.
[[nodiscard]] bool HasMaxLength(std::uint8_t attribute) {
    return attribute == Ancs::Title || attribute == Ancs::Subtitle || attribute == Ancs::Message;
}

// Reads four bytes, lowest first: 01 02 00 00 gives 1 + 2 * 256 = 513. The caller must have
// checked that at + 4 bytes exist. Each byte is widened before its shift, so a high top byte
// cannot run into the sign bit of an int.
[[nodiscard]] std::uint32_t ReadUid(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) |
           (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Inverse of ReadUid, lowest byte first.
void AppendUid(Bytes& out, std::uint32_t uid) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(uid >> shift));
    }
}

// Writes the id, a 2-byte length with the low byte first, then the value without a terminator. A
// length of 300 (0x012C) is written as 2C 01.
void AppendAttribute(Bytes& out, std::uint8_t id, std::string_view value) {
    out.push_back(id);
    out.push_back(static_cast<std::uint8_t>(value.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value.size() >> 8));
    out.insert(out.end(), value.begin(), value.end());
}

struct RequestedAttribute {
    std::uint8_t Id;
    // Empty when the request carried no limit, in which case the value is sent whole.
    std::optional<std::uint16_t> MaxLength;
};

}  // namespace

SimAncsServer::SimAncsServer(Passkey, std::shared_ptr<SimGattServer> gatt)
    : gatt_(std::move(gatt)) {}

std::shared_ptr<SimAncsServer> SimAncsServer::Create(std::shared_ptr<SimGattServer> gatt) {
    auto server = std::make_shared<SimAncsServer>(Passkey{}, gatt);
    // Weak for the handlers below, so that registering them does not prolong this server's life.
    // After it is gone, subscriptions do nothing and control point writes get nullopt.
    std::weak_ptr<SimAncsServer> weak = server;
    SimService service;
    service.Uuid = Ancs::kService;
    service.BondOnly = true;
    SimCharacteristic source{Ancs::kNotificationSource,
                             Props::Notify,
                             {},
                             nullptr,
                             nullptr,
                             [weak](GattClientCharacteristicConfigurationDescriptorValue value) {
                                 if (const auto self = weak.lock()) {
                                     self->OnSubscribed(value);
                                 }
                             }};
    SimCharacteristic control{Ancs::kControlPoint,
                              Props::Write,
                              {},
                              nullptr,
                              [weak](const Bytes& command) -> std::optional<std::uint8_t> {
                                  const auto self = weak.lock();
                                  return self ? self->OnControlPoint(command) : std::nullopt;
                              },
                              nullptr};
    SimCharacteristic data{Ancs::kDataSource, Props::Notify, {}, nullptr, nullptr, nullptr};
    service.Characteristics = {std::move(source), std::move(control), std::move(data)};
    gatt->AddService(std::move(service));
    return server;
}

// A Uid that is already stored is overwritten and announced as Modified, a new one as Added.
// Storing comes first so that the category count in the announcement includes this notification.
void SimAncsServer::Post(AncsNotification notification) {
    std::uint8_t event = Ancs::Added;
    {
        std::lock_guard lock(mutex_);
        if (notifications_.contains(notification.Uid)) {
            event = Ancs::Modified;
        }
        notifications_[notification.Uid] = notification;
    }
    Announce(event, notification, 0);
}

void SimAncsServer::Remove(std::uint32_t uid) {
    AncsNotification removed;
    {
        std::lock_guard lock(mutex_);
        const auto found = notifications_.find(uid);
        if (found == notifications_.end()) {
            return;
        }
        // The announcement still needs the flags and category, so a copy is kept before the entry
        // is erased. Erasing first also leaves the removed notification out of the count. An
        // unknown uid announces nothing.
        removed = found->second;
        notifications_.erase(found);
    }
    Announce(Ancs::Removed, removed, 0);
}

void SimAncsServer::SetAppName(std::string appIdentifier, std::string displayName) {
    std::lock_guard lock(mutex_);
    appNames_[std::move(appIdentifier)] = std::move(displayName);
}

void SimAncsServer::SetSplitPoints(std::vector<std::size_t> offsets) {
    std::lock_guard lock(mutex_);
    splitPoints_ = std::move(offsets);
}

void SimAncsServer::SetAttributeOrder(std::vector<std::uint8_t> order) {
    std::lock_guard lock(mutex_);
    attributeOrder_ = std::move(order);
}

void SimAncsServer::SetAnswerDelay(Duration delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

void SimAncsServer::SetStrictParsing(bool strict) {
    std::lock_guard lock(mutex_);
    strict_ = strict;
}

std::vector<AncsAction> SimAncsServer::Actions() const {
    std::lock_guard lock(mutex_);
    return actions_;
}

// Builds the 8-byte packet: event, flags, category, category count and four uid bytes. extraFlags
// are merged into the packet alone, so PreExisting is not stored with the notification.
void SimAncsServer::Announce(std::uint8_t event, const AncsNotification& notification,
                             std::uint8_t extraFlags) {
    Bytes packet{event, static_cast<std::uint8_t>(notification.Flags | extraFlags),
                 notification.Category};
    std::size_t count = 0;
    {
        std::lock_guard lock(mutex_);
        count = static_cast<std::size_t>(std::count_if(
            notifications_.begin(), notifications_.end(),
            [&](const auto& entry) { return entry.second.Category == notification.Category; }));
    }
    // The count has one byte, so it is capped: 300 notifications are reported as 255, where a
    // plain cast would give 44.
    packet.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(count, 255)));
    AppendUid(packet, notification.Uid);
    (void)gatt_->Notify(Ancs::kNotificationSource, std::move(packet));
}

void SimAncsServer::OnSubscribed(GattClientCharacteristicConfigurationDescriptorValue value) {
    // Other values, such as the one written to unsubscribe, need no replay.
    if (value != GattClientCharacteristicConfigurationDescriptorValue::Notify) {
        return;
    }
    // A snapshot, because Announce locks mutex_ again for every notification.
    std::vector<AncsNotification> existing;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [uid, notification] : notifications_) {
            existing.push_back(notification);
        }
    }
    for (const auto& notification : existing) {
        Announce(Ancs::Added, notification, Ancs::PreExisting);
    }
}

// Returns an error code for the write, or nullopt when it is accepted. Parsing finishes before
// anything is sent, so a command refused halfway through its attribute list produces no partial
// answer.
std::optional<std::uint8_t> SimAncsServer::OnControlPoint(const Bytes& command) {
    if (command.empty()) {
        return Ancs::InvalidCommand;
    }
    const auto commandId = command[0];
    if (commandId > Ancs::PerformNotificationAction) {
        return Ancs::UnknownCommand;
    }
    if (commandId == Ancs::PerformNotificationAction) {
        // Command byte, four uid bytes and one action byte, where 0 is positive and 1 is negative.
        if (command.size() != 6) {
            return Ancs::InvalidCommand;
        }
        const auto uid = ReadUid(command, 1);
        std::lock_guard lock(mutex_);
        const auto found = notifications_.find(uid);
        if (found == notifications_.end() || command[5] > 1) {
            return Ancs::InvalidParameter;
        }
        // A notification offers only the actions its flags name.
        const auto needed = command[5] == 0 ? Ancs::PositiveAction : Ancs::NegativeAction;
        if ((found->second.Flags & needed) == 0) {
            return Ancs::ActionFailed;
        }
        actions_.push_back({uid, command[5]});
        return std::nullopt;
    }

    // The identifier the answer starts with, then the requested attribute ids.
    Bytes answer{commandId};
    std::size_t at = 1;
    std::map<std::uint8_t, std::string> values;
    bool strict = false;
    {
        std::lock_guard lock(mutex_);
        strict = strict_;
        if (commandId == Ancs::GetNotificationAttributes) {
            if (command.size() < 5) {
                return Ancs::InvalidCommand;
            }
            const auto uid = ReadUid(command, 1);
            const auto found = notifications_.find(uid);
            if (found == notifications_.end()) {
                return Ancs::InvalidParameter;
            }
            AppendUid(answer, uid);
            // Copied so that parsing and building can go on without the lock, even if the
            // notification is changed or removed meanwhile.
            values = found->second.Attributes;
            at = 5;
        } else {
            // The app identifier runs up to a zero byte, which is required and is echoed in the
            // answer too. For the identifier "ab" the zero sits at index 3, so the attribute ids
            // start at 4.
            const auto end = std::find(command.begin() + 1, command.end(), std::uint8_t{0});
            if (end == command.end()) {
                return Ancs::InvalidCommand;
            }
            const std::string app(command.begin() + 1, end);
            answer.insert(answer.end(), command.begin() + 1, end + 1);
            const auto name = appNames_.find(app);
            // An unknown app is not an error: its DisplayName is answered with an empty value.
            if (name != appNames_.end()) {
                values[Ancs::DisplayName] = name->second;
            }
            at = static_cast<std::size_t>(end - command.begin()) + 1;
        }
    }

    std::vector<RequestedAttribute> requested;
    while (at < command.size()) {
        RequestedAttribute attribute{command[at++], std::nullopt};
        if (commandId == Ancs::GetNotificationAttributes) {
            if (attribute.Id > Ancs::NegativeActionLabel) {
                return Ancs::InvalidParameter;
            }
            if (HasMaxLength(attribute.Id)) {
                if (at + 2 > command.size()) {
                    return Ancs::InvalidCommand;
                }
                // The limit comes low byte first, so 40 00 in hex means 64 bytes.
                attribute.MaxLength =
                    static_cast<std::uint16_t>(command[at] | (command[at + 1] << 8));
                at += 2;
            }
        } else if (attribute.Id != Ancs::DisplayName && strict) {
            return Ancs::InvalidParameter;
        }
        requested.push_back(attribute);
    }
    {
        std::lock_guard lock(mutex_);
        if (!attributeOrder_.empty()) {
            std::stable_sort(requested.begin(), requested.end(), [&](const auto& a, const auto& b) {
                const auto rank = [&](std::uint8_t id) {
                    // An id missing from attributeOrder_ ranks past the end and sorts last, and
                    // the stable sort keeps such ids in request order. With the order {3, 1}, a
                    // request for 0, 1, 3 is answered as 3, 1, 0.
                    return std::find(attributeOrder_.begin(), attributeOrder_.end(), id) -
                           attributeOrder_.begin();
                };
                return rank(a.Id) < rank(b.Id);
            });
        }
    }
    for (const auto& attribute : requested) {
        // Stays empty when the notification lacks the attribute, so the client gets a zero length
        // rather than a missing entry.
        std::string value;
        if (const auto found = values.find(attribute.Id); found != values.end()) {
            value = found->second;
        }
        if (attribute.MaxLength && value.size() > *attribute.MaxLength) {
            value.resize(*attribute.MaxLength);
        }
        AppendAttribute(answer, attribute.Id, value);
    }
    // With no delay set, the pieces are passed to Notify before this handler returns its answer to
    // the write.
    SendData(answer);
    return std::nullopt;
}

void SimAncsServer::SendData(const Bytes& answer) {
    std::vector<std::size_t> cuts;
    Duration delay;
    {
        std::lock_guard lock(mutex_);
        cuts = splitPoints_;
        delay = delay_;
    }
    if (delay > Duration::zero()) {
        std::weak_ptr<SimAncsServer> weak = weak_from_this();
        // The answer and cuts are captured by value because the call outlives this function, and
        // later setter calls must not alter it. If the server is gone by then, the answer is
        // dropped.
        gatt_->Schedule(delay, [weak, answer, cuts] {
            if (const auto self = weak.lock()) {
                self->SendPieces(answer, cuts);
            }
        });
        return;
    }
    SendPieces(answer, cuts);
}

// Cuts are offsets into the whole answer and must ascend, as nextCut just moves forward. With an
// Mtu of 23 a piece holds 20 bytes, so 50 bytes with cuts {5, 30} go out as 0-5, 5-25, 25-30 and
// 30-50.
void SimAncsServer::SendPieces(const Bytes& answer, const std::vector<std::size_t>& cuts) {
    const std::size_t piece = static_cast<std::size_t>(gatt_->Mtu()) - 3;
    std::size_t begin = 0;
    auto nextCut = cuts.begin();
    while (begin < answer.size()) {
        std::size_t end = std::min(answer.size(), begin + piece);
        // Skips cuts already reached, including a cut at 0. Without this a piece could be empty
        // and the loop would not advance.
        while (nextCut != cuts.end() && *nextCut <= begin) {
            ++nextCut;
        }
        if (nextCut != cuts.end() && *nextCut < end) {
            end = *nextCut;
        }
        (void)gatt_->Notify(Ancs::kDataSource,
                            Bytes(answer.begin() + static_cast<std::ptrdiff_t>(begin),
                                  answer.begin() + static_cast<std::ptrdiff_t>(end)));
        begin = end;
    }
}

}  // namespace plat::bluetooth::sim
