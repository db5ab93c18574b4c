// libgcrypt set-up: version check, no secure memory (nothing here needs locked pages, and the
// secure-memory pool would print warnings on systems that refuse to lock), initialisation done.
#include "common/crypto_init.h"

#include <gcrypt.h>

namespace jev::common {
namespace {

bool initialise_gcrypt() {
  gcry_check_version(nullptr);
  gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  return true;
}

}  // namespace

void ensure_crypto_ready() {
  // A function-local static is initialised exactly once, also under concurrent first calls.
  static const bool ready = initialise_gcrypt();
  (void)ready;
}

}  // namespace jev::common
