// Reading the project's fields for the installer image's icon and version resource. The icon
// is read and checked here, so that a bad one is reported with its line before anything is
// built.
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include "project_resources.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host_path.h"
#include "icon_file.h"

namespace jev::tools {

namespace {

namespace fs = std::filesystem;

// The file description when the project gives none: "<product> Setup" in the installer's
// language.
constexpr const char* k_default_description_suffix = "安装程序";

std::string product_text(const toml::table& root, std::string_view name) {
  const toml::node* product = root.get("product");
  const toml::table* t = product ? product->as_table() : nullptr;
  return t ? t->get(name) ? t->get(name)->value<std::string>().value_or("") : "" : "";
}

class ResourceFields {
 public:
  ResourceFields(const std::string& path, Project& project, std::vector<Problem>& problems)
      : path_(path), project_(project), problems_(problems) {}

  void read(toml::table& package) {
    ImageIdentity& identity = project_.identity;
    if (const toml::node* node = package.get("icon")) read_icon(*node);
    if (auto text = optional_text(package, "description")) identity.version.description = *text;
    if (auto text = optional_text(package, "copyright")) identity.version.copyright = *text;
    for (const char* name : {"icon", "description", "copyright"}) package.erase(name);
  }

 private:
  void problem(const toml::node& node, const std::string& message) {
    problems_.push_back({path_, static_cast<int>(node.source().begin.line), message, false});
  }

  std::optional<std::string> optional_text(const toml::table& package, std::string_view name) {
    const toml::node* node = package.get(name);
    if (!node) return std::nullopt;
    if (!node->is_string()) {
      problem(*node, "package." + std::string(name) + " must be a text");
      return std::nullopt;
    }
    return node->value<std::string>();
  }

  void read_icon(const toml::node& node) {
    if (!node.is_string() || node.value<std::string>()->empty()) {
      problem(node, "package.icon must be the name of an .ico file");
      return;
    }
    const std::string name = *node.value<std::string>();
    fs::path file = host_path(name);
    if (file.is_relative()) file = host_path(path_).parent_path() / file;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in) {
      problem(node, "package.icon: cannot read " + utf8_path(file));
      return;
    }
    std::string error;
    if (!read_icon_file(bytes, error)) {
      problem(node, "package.icon: " + name + ": " + error);
      return;
    }
    project_.identity.icon = std::move(bytes);
    project_.identity.icon_name = name;
  }

  const std::string& path_;
  Project& project_;
  std::vector<Problem>& problems_;
};

}  // namespace

void read_project_resources(toml::table& root, const std::string& path, Project& project,
                            std::vector<Problem>& problems) {
  ImageIdentity& identity = project.identity;
  identity.set = true;
  identity.version.product_name = product_text(root, "name");
  identity.version.version = product_text(root, "version");
  identity.version.publisher = product_text(root, "publisher");
  if (toml::node* node = root.get("package"); node && node->is_table()) {
    ResourceFields(path, project, problems).read(*node->as_table());
  }
  if (identity.version.description.empty() && !identity.version.product_name.empty()) {
    identity.version.description = identity.version.product_name + k_default_description_suffix;
  }
}

}  // namespace jev::tools
