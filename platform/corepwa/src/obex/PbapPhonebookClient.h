#pragma once

// The phonebook session's client over the phone's phonebook-access service (PBAP 1.2,
// corepwa/pbap/PbapClient.h) on the core's OBEX client role: the client a session uses when
// no other factory is registered.

#include <memory>

#include "corepwa/phonebook_client.h"

namespace plat::corepwa::obex {

[[nodiscard]] std::unique_ptr<::corepwa::phonebook::IPhonebookClient> NewPbapPhonebookClient();

}  // namespace plat::corepwa::obex
