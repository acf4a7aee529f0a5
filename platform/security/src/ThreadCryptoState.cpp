/*
 * Releases OpenSSL's per-thread state on the thread where the scope ends.
 */
#include "plat/security/ThreadCryptoState.h"

#include <openssl/crypto.h>

namespace plat::security {

ThreadCryptoStateScope::~ThreadCryptoStateScope() {
    OPENSSL_thread_stop();
}

}  // namespace plat::security
