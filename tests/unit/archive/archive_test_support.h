// Shared helpers of the archive tests: a temporary directory with a fake file system rooted in
// it, files written on the host side, archives made by running 7zz, and tree comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_file_system.h"

namespace jev::archive::test {

namespace fs = std::filesystem;

// Path of 7zz, or empty when it is not installed.
std::string seven_zip_tool();
// Runs `command` through the shell with output discarded; returns its exit status.
int run_shell(const std::string& command);
// Single quotes for the shell.
std::string quoted(const std::string& text);

void write_host_file(const fs::path& path, const std::string& bytes);
std::string read_host_file(const fs::path& path);
// Every file ("name" -> contents) and directory ("name/" -> "") below `root`, names UTF-8.
std::map<std::string, std::string> host_tree(const fs::path& root);
// Empty when both trees are equal; else the names that differ (missing, extra, contents).
std::string tree_difference(const std::map<std::string, std::string>& got,
                            const std::map<std::string, std::string>& want);
// Re-seals an archive whose plain header was edited: new header CRC, new start CRC.
void reseal(std::string& bytes);
// `bytes`, an archive with a plain header (7zz a -mhc=off), with the entry name `from` changed
// to `to` (ASCII, the same length) and resealed. Fails the test when `from` is not there.
std::string renamed_entry(std::string bytes, const std::string& from, const std::string& to);
// Bytes that compress well, and bytes that do not.
std::string text_bytes(std::size_t size, std::uint32_t seed);
std::string random_bytes(std::size_t size, std::uint32_t seed);

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Fails the test when 7zz is missing; true when it is there.
  bool have_tool();
  // Runs `7zz a <switches> archive .` inside `source`; the archive lands in the work dir.
  fs::path make_archive(const fs::path& source, const std::string& name,
                        const std::string& switches);
  // Runs `7zz a <switches> archive .` inside `source` on an existing archive: the files are
  // added in folders of their own after the archive's.
  void add_to_archive(const fs::path& source, const fs::path& archive, const std::string& switches);
  // Extracts with 7zz x into a fresh directory and returns it.
  fs::path reference_extract(const fs::path& archive, const std::string& switches = "");
  // The fake platform's Windows path of a host file under the fake root ("C:\\work\\a.7z").
  std::string windows_path(const fs::path& host) const;

  fs::path work_;  // host directory for sources and archives: ROOT/C/work
  fs::path root_;  // the fake backend's root
  std::unique_ptr<platform::fake::FakeFileSystem> files_;
};

}  // namespace jev::archive::test
