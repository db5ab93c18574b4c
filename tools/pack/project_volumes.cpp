// Reading the volume plan of a project: the size, the names and the count, each checked where
// it stands.
#include "project_volumes.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace jev::tools {
namespace {

class VolumeFields {
 public:
  VolumeFields(const std::string& path, std::vector<Problem>& problems)
      : path_(path), problems_(problems) {}

  void report(const toml::node* node, const std::string& message, bool warning = false) {
    const int line = node ? static_cast<int>(node->source().begin.line) : 0;
    problems_.push_back({path_, line, message, warning});
  }

  // The names of volume_files, checked as file names beside the package.
  std::vector<std::string> names(const toml::array& list) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const toml::node& item : list) {
      const auto* name = item.as_string();
      if (name == nullptr) continue;  // the project reader reports the type
      const std::string text = name->get();
      if (!is_plain_file_name(text)) {
        report(&item,
               "payload.volume_files: \"" + text +
                   "\" is not a plain file name (pack writes the volumes beside the package)");
      }
      std::string folded = text;
      std::transform(folded.begin(), folded.end(), folded.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (!seen.insert(folded).second) {
        report(&item, "payload.volume_files: \"" + text + "\" is named twice");
      }
      names.push_back(text);
    }
    return names;
  }

 private:
  const std::string& path_;
  std::vector<Problem>& problems_;
};

}  // namespace

void read_project_volumes(const toml::table& root, const std::string& path, Project& project,
                          std::vector<Problem>& problems) {
  const toml::table* payload = root["payload"].as_table();
  if (payload == nullptr) return;
  VolumeFields fields(path, problems);
  const toml::node* size_node = payload->get("volume_size");
  const toml::node* count_node = payload->get("volumes");
  if (size_node == nullptr) {
    if (count_node != nullptr) {
      fields.report(count_node,
                    "payload.volumes without payload.volume_size: pack stores the count but cuts "
                    "nothing; the volumes must be made and shipped beside the package by hand",
                    true);
    }
    return;
  }
  const auto* size_text = size_node->as_string();
  if (size_text == nullptr) return;  // the project reader reports the type
  const auto size = parse_volume_size(size_text->get());
  if (!size) {
    fields.report(size_node,
                  "payload.volume_size: give a size of at least 64K such as \"40M\" (b, k, m, g: "
                  "bytes, KiB, MiB, GiB)");
    return;
  }
  VolumePlan& plan = project.volumes;
  plan.size = *size;
  if (const auto* count = count_node ? count_node->as_integer() : nullptr) {
    plan.expected_count = static_cast<int>(std::clamp<std::int64_t>(count->get(), 0, 1 << 30));
  }
  if (const auto* list = payload->get_as<toml::array>("volume_files"))
    plan.names = fields.names(*list);
  if (const auto* name = root["product"]["name"].as_string()) plan.base = name->get();
  if (plan.names.empty() && !plan.base.empty() && !is_plain_file_name(plan.base)) {
    fields.report(root["product"]["name"].node(),
                  "product.name cannot name the volumes (<name>.001, ...): give "
                  "payload.volume_files");
  }
  if (const toml::node* copy = payload->get("copy_out_mib")) {
    fields.report(copy,
                  "payload.copy_out_mib copies an empty payload section: with volume_size the "
                  "payload is in the volumes",
                  true);
  }
}

}  // namespace jev::tools
