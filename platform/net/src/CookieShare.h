#pragma once

#include <curl/curl.h>

namespace plat::net {

// Puts a transfer on the process's cookie jar.
void AttachCookieShare(CURL* easy);

}  // namespace plat::net
