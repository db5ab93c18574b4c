// One-time set-up of libgcrypt for this process. Every crypto helper calls it first; it is
// safe to call from several threads.
#pragma once

namespace jev::common {

void ensure_crypto_ready();

}  // namespace jev::common
