// Derived AES keys are made once per (rounds, salt, password): within an archive whose headers
// and folders share them, and across extractions of the same archive.
#include "archive/aes_key_cache.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "archive/extractor.h"
#include "unit/archive/archive_test_support.h"

namespace jev::archive::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(AesKeyCache, DerivesOncePerInputsAndForgetsTheOldestBeyondItsSize) {
  AesKeyCache cache(2);
  int calls = 0;
  auto derive_as = [&calls](std::uint8_t mark) {
    return [&calls, mark] {
      ++calls;
      AesKey key{};
      key[0] = mark;
      return key;
    };
  };
  const Bytes salt{1, 2}, other_salt{1, 3}, password{'p', 0};
  EXPECT_EQ(cache.get(19, salt, password, derive_as(1))[0], 1);
  EXPECT_EQ(cache.get(19, salt, password, derive_as(9))[0], 1);  // kept
  EXPECT_EQ(calls, 1);
  // Any differing input is another key; the salt and password are not run together.
  EXPECT_EQ(cache.get(19, other_salt, password, derive_as(2))[0], 2);
  EXPECT_EQ(cache.get(18, salt, password, derive_as(3))[0], 3);  // drops (19, salt)
  EXPECT_EQ(cache.get(19, Bytes{1}, Bytes{2, 'p', 0}, derive_as(4))[0], 4);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(cache.get(19, salt, password, derive_as(5))[0], 5);  // was forgotten
  EXPECT_EQ(cache.derivations(), 5u);
  // A derivation that throws keeps nothing.
  EXPECT_THROW(cache.get(30, salt, password, []() -> AesKey { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_EQ(cache.get(30, salt, password, derive_as(6))[0], 6);
}

class AesKeyReuse : public ArchiveTest {};

TEST_F(AesKeyReuse, EncryptedHeadersAndFoldersOfOneArchiveDeriveTheKeyOnce) {
  if (!have_tool()) return;
  const fs::path source = work_ / "src";
  for (int i = 0; i < 4; ++i)
    write_host_file(source / ("f" + std::to_string(i)), text_bytes(500, i));
  // One folder per file, headers encrypted too: five uses of the key.
  const fs::path archive = make_archive(source, "enc.7z", "-m0=LZMA2 -ms=off -mhe=on -pkey-reuse");
  const std::uint64_t before = aes_key_cache().derivations();
  ExtractOptions options;
  options.destination = "C:\\out";
  ASSERT_TRUE(extract_file(*files_, windows_path(archive), options, "key-reuse", {}).complete);
  EXPECT_EQ(aes_key_cache().derivations(), before + 1);
  ASSERT_TRUE(extract_file(*files_, windows_path(archive), options, "key-reuse", {}).complete);
  EXPECT_EQ(aes_key_cache().derivations(), before + 1);
  EXPECT_FALSE(extract_file(*files_, windows_path(archive), options, "other", {}).complete);
  EXPECT_EQ(aes_key_cache().derivations(), before + 2);
}

TEST_F(AesKeyReuse, AKeyPreparedOnAnotherThreadServesAnArchiveWrittenWithTheDefaults) {
  if (!have_tool()) return;
  const fs::path source = work_ / "src";
  write_host_file(source / "f", text_bytes(500, 1));
  const fs::path archive = make_archive(source, "enc.7z", "-mhe=on -pahead-of-time");
  const std::uint64_t before = aes_key_cache().derivations();
  // Whichever comes first derives the key, the other waits for it: one derivation in all.
  std::thread ahead(
      [] { prepare_default_aes_key(password_context("ahead-of-time").password_utf16le); });
  ExtractOptions options;
  options.destination = "C:\\out";
  const bool complete =
      extract_file(*files_, windows_path(archive), options, "ahead-of-time", {}).complete;
  ahead.join();
  EXPECT_TRUE(complete);
  EXPECT_EQ(aes_key_cache().derivations(), before + 1);
}

}  // namespace
}  // namespace jev::archive::test
