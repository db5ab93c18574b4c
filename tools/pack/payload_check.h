// What the package builder checks in a payload before it packs it, so that publishers learn
// at build time what would fail at install time: the installer's records are GBK, so every
// entry name needs a code page 936 form; no entry may be one the installer's extraction refuses
// (a path leaving the destination, an absolute path, a device name...); and every coder must be
// one the installer's engine decodes.
#pragma once

#include <string>

namespace jev::tools {

// Checks the 7z archive at `archive` (a host path). `shown_as` is how messages name where the
// entries come from (the payload directory or the archive). `password` (GBK, empty for none) is
// the one the installer hands to the extraction: encrypted headers are opened with it, and an
// archive that does not open with a given password is refused. False with `error` naming the
// entry and the method, the characters or the installer's reason when the payload cannot be
// installed. Encrypted headers without a password cannot be looked into: true, with `warning`
// set.
bool check_payload(const std::string& archive, const std::string& shown_as,
                   const std::string& password, std::string& error, std::string& warning);

}  // namespace jev::tools
