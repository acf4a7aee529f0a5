#pragma once

// OpenSSL keeps state per thread (its error queue, its random generators) and frees it when the
// thread ends. The thread pool's threads never end, so crypto work that runs there releases
// that state when it is done: nothing of OpenSSL's outlives the operation on a shared thread.

namespace plat::security {

class ThreadCryptoStateScope {
public:
    ThreadCryptoStateScope() = default;
    ~ThreadCryptoStateScope();
    ThreadCryptoStateScope(const ThreadCryptoStateScope&) = delete;
    ThreadCryptoStateScope& operator=(const ThreadCryptoStateScope&) = delete;
};

}  // namespace plat::security
