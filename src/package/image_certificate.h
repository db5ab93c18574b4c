// The certificate (signature) directory entry of a Windows image copied out of a signed
// package: the signature covers the whole package file, so in the copy the entry points at
// bytes that are not there, which signature checks call tampering. The copy gets it cleared.
#pragma once

#include "package/file_handle.h"

namespace jev::package {

// Sets the certificate directory entry of the PE image in `image` to zero. False (nothing
// changed) when `image` is not a PE image or its headers have no such entry.
bool clear_certificate_entry(Bytes& image);

}  // namespace jev::package
