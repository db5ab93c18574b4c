// The volume fields of a project: what pack takes from them to cut the payload, and the
// settings it refuses or warns about, each at its line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "payload_volumes.h"
#include "project.h"

namespace jev::tools {
namespace {

namespace fs = std::filesystem;

// Reads a project of a payload directory, product `name` and `body` (which starts at line 5).
struct VolumeProject {
  fs::path path;
  VolumeProject() {
    std::string pattern = (fs::temp_directory_path() / "jevvolumes.XXXXXX").string();
    path = mkdtemp(pattern.data());
    fs::create_directories(path / "payload");
    std::ofstream(path / "payload" / "app.exe") << "MZ";
  }
  ~VolumeProject() { fs::remove_all(path); }
  bool read(const std::string& name, const std::string& body, Project& project,
            std::vector<Problem>& problems) {
    std::ofstream(path / "project.toml", std::ios::binary)
        << "[package]\npayload = \"payload\"\n[product]\nname = \"" << name << "\"\n"
        << body;
    return read_project((path / "project.toml").string(), project, problems);
  }
};

TEST(VolumeSize, Forms) {
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"40M", 40u << 20},
      {"40m", 40u << 20},
      {"512k", 512u << 10},
      {"1G", 1u << 30},
      {"65536", 65536},
      {"65536b", 65536},
      {"64K", 65536},
      {"", 0},
      {"65535", 0},
      {"10 M", 0},
      {"M", 0},
      {"1.5M", 0},
      {"40MB", 0},
      {"-40M", 0},
      {"4x", 0},
  };
  for (const auto& [text, bytes] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_volume_size(text).value_or(0), bytes);
  }
}

TEST(VolumeNames, PlainFileNamesOnly) {
  for (const char* good : {"a.001", "演示.002", "data part.7z", "x"}) {
    EXPECT_TRUE(is_plain_file_name(good)) << good;
  }
  for (const char* bad :
       {"", ".", "..", "..\\a.001", "sub/a.001", "C:a.001", "a?.001", "a\t.001", "a|b"}) {
    EXPECT_FALSE(is_plain_file_name(bad)) << bad;
  }
  VolumePlan plan;
  plan.base = "演示";
  EXPECT_EQ(volume_names(plan, 3), (std::vector<std::string>{"演示.001", "演示.002", "演示.003"}));
  plan.names = {"x.7z", "y.7z"};
  EXPECT_EQ(volume_names(plan, 2), plan.names);
}

TEST(ProjectVolumes, ThePlanPackCutsBy) {
  VolumeProject dir;
  Project project;
  std::vector<Problem> problems;
  ASSERT_TRUE(dir.read("演示", "[payload]\nvolume_size = \"40M\"\n", project, problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(project.volumes.size, 40u << 20);
  EXPECT_EQ(project.volumes.base, "演示");
  EXPECT_TRUE(project.volumes.names.empty());

  ASSERT_TRUE(dir.read("演示",
                       "[payload]\nvolume_size = \"1M\"\nvolumes = 2\n"
                       "volume_files = [\"d1.bin\", \"d2.bin\"]\n",
                       project, problems));
  EXPECT_EQ(project.volumes.size, 1u << 20);
  EXPECT_EQ(project.volumes.expected_count, 2);
  EXPECT_EQ(project.volumes.names, (std::vector<std::string>{"d1.bin", "d2.bin"}));

  // Without a size nothing is cut.
  ASSERT_TRUE(dir.read("演示", "[payload]\nvolume_files = [\"a.001\"]\n", project, problems));
  EXPECT_EQ(project.volumes.size, 0u);
}

TEST(ProjectVolumes, RefusalsAndWarningsAtTheirLines) {
  struct Case {
    const char* name;
    const char* body;  // starts at line 5
    int line;
    bool warning;
    const char* message;
  };
  const Case cases[] = {
      {"演示", "[payload]\nvolume_size = \"40 MB\"\n", 6, false, "give a size of at least 64K"},
      {"演示", "[payload]\nvolume_size = \"1k\"\n", 6, false, "at least 64K"},
      {"演示", "[payload]\nvolume_size = \"1M\"\nvolume_files = [\"ok.001\", '..\\up.002']\n", 7,
       false, "is not a plain file name"},
      {"演示", "[payload]\nvolume_size = \"1M\"\nvolume_files = [\"a.001\", \"A.001\"]\n", 7, false,
       "is named twice"},
      {"a/b", "[payload]\nvolume_size = \"1M\"\n", 4, false, "give payload.volume_files"},
      {"演示", "[payload]\nvolumes = 3\n", 6, true, "cuts nothing"},
      {"演示", "[payload]\nvolume_size = \"1M\"\ncopy_out_mib = 10\n", 7, true,
       "copies an empty payload section"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    VolumeProject dir;
    Project project;
    std::vector<Problem> problems;
    EXPECT_EQ(dir.read(c.name, c.body, project, problems), c.warning);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].warning, c.warning);
    EXPECT_EQ(problems[0].line, c.line) << problems[0].message;
    EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
  }
}

}  // namespace
}  // namespace jev::tools
