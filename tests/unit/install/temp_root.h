// A fresh host directory per test, removed afterwards; the fake backend maps drives below it.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <string>

namespace jev::install::testing {

struct TempRoot {
  TempRoot() {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path = std::filesystem::temp_directory_path() /
           ("jev-install-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
            (info ? std::string(info->name()) : std::string("x")));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

}  // namespace jev::install::testing
