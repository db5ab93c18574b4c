// The install sequence with the program's own engine over the fake platform: re-installing over
// an earlier installation with a wrong payload password ends as a failed install and leaves
// every earlier file as it was (no half-written or temporary file either).
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/exit_codes.h"
#include "install/engine_library.h"
#include "install/install_sequence.h"
#include "install/install_texts.h"
#include "unit/install/wizard_fixture.h"

namespace jev::install {
namespace {

namespace fs = std::filesystem;

struct EngineInstall : testing::WizardFixture {
  EngineInstall() { state.install_mode = k_mode_background; }
  void install(const std::string& password) {
    state.safe_password = password;
    run([this] { on_install_clicked(engine_context); });
  }
  EngineLibrary engine{fake.files};
  InstallContext engine_context{state, platform, main, engine, {}, {}, {}, {}};
};

// Every file below C:\App with its contents.
std::map<std::string, std::string> installed(EngineInstall& w) {
  std::map<std::string, std::string> files;
  const fs::path root = w.fake.host_path("C:\\App");
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    std::string name = "C:\\App\\" + fs::relative(item.path(), root).generic_string();
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
    files[name] = w.fake.files.read_text(name).value_or("?");
  }
  return files;
}

TEST(InstallWithEngine, WrongPayloadPasswordKeepsTheEarlierInstallation) {
  const std::map<std::string, std::string> earlier = {{"C:\\App\\app.exe", "earlier app"},
                                                      {"C:\\App\\sub\\lib.dll", "earlier lib"}};
  EngineInstall wrong;
  const fs::path source = wrong.fake.host_path("C:\\src");
  wrong.fake.files.write_text("C:\\src\\app.exe", std::string(200000, 'A'));
  wrong.fake.files.write_text("C:\\src\\sub\\lib.dll", "new lib");
  const fs::path payload = wrong.fake.host_path("C:\\pkg\\payload.7z");
  const std::string command = "cd '" + source.string() + "' && 7zz a -m0=LZMA2 -pright '" +
                              payload.string() + "' . >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "7zz is needed for this test (package 7zip)";
  wrong.state.payload_path = "C:\\pkg\\payload.7z";
  for (const auto& [path, bytes] : earlier) wrong.fake.files.write_text(path, bytes);

  wrong.install("wrong");
  EXPECT_EQ(wrong.exit_code, common::k_exit_install_failed);
  EXPECT_EQ(installed(wrong), earlier);

  // The same payload with the right password replaces them.
  EngineInstall right;
  fs::copy(wrong.fake.root(), right.fake.root(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  right.state.payload_path = "C:\\pkg\\payload.7z";
  right.install("right");
  EXPECT_EQ(right.exit_code, common::k_exit_success);
  EXPECT_EQ(installed(right),
            (std::map<std::string, std::string>{{"C:\\App\\app.exe", std::string(200000, 'A')},
                                                {"C:\\App\\sub\\lib.dll", "new lib"}}));
}

}  // namespace
}  // namespace jev::install
