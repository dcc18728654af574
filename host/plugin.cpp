#include "plugin.h"

#include <fnmatch.h>
#include <unistd.h>

#include <filesystem>

#include "platform/loader.h"

namespace fs = std::filesystem;

std::unique_ptr<FilterPlugin> FilterPlugin::Load(const std::string& path, std::string& error) {
  platform::ModuleHandle module = platform::LoadLibrary(path, &error);
  if (module == nullptr) return nullptr;
  std::unique_ptr<FilterPlugin> plugin(new FilterPlugin);
  plugin->path_ = path;
  plugin->module_ = module;
  plugin->whoAmI_ = reinterpret_cast<WhoAmIFunc>(platform::GetProcAddress(module, "WHOAMI"));
  plugin->getSpecs_ = reinterpret_cast<GetSpecsFunc>(platform::GetProcAddress(module, "GETSPECS"));
  plugin->loadRef = reinterpret_cast<LoadRefFunc>(platform::GetProcAddress(module, "LOADREF"));
  plugin->opts = reinterpret_cast<OptsFunc>(platform::GetProcAddress(module, "OPTS"));
  if (!plugin->whoAmI_ || !plugin->getSpecs_ || !plugin->loadRef || !plugin->opts) {
    error = "not an import filter: it lacks one of WHOAMI, GETSPECS, LOADREF, OPTS";
    return nullptr;  // the destructor unloads it
  }
  return plugin;
}

FilterPlugin::~FilterPlugin() { platform::FreeLibrary(module_); }

std::string FilterPlugin::FormatName() const { return whoAmI_(); }

std::vector<FileSpec> FilterPlugin::FileSpecs() const {
  std::vector<FileSpec> specs;
  // Pairs of NUL-terminated texts, ended by an empty description.
  for (const char* p = getSpecs_(); *p != '\0';) {
    FileSpec spec;
    spec.description = p;
    p += spec.description.size() + 1;
    spec.pattern = p;
    p += spec.pattern.size() + 1;
    specs.push_back(std::move(spec));
  }
  return specs;
}

bool FilterPlugin::ClaimsFile(const std::string& fileName) const {
  const std::string base = fs::path(fileName).filename().string();
  for (const FileSpec& spec : FileSpecs()) {
    if (spec.MatchesAnything()) continue;
    if (fnmatch(spec.pattern.c_str(), base.c_str(), FNM_CASEFOLD) == 0) return true;
  }
  return false;
}

int FilterPlugin::SlotCount() const {
  return FormatName() == "Chemical Abstracts format" ? 13 : 12;
}

const std::vector<std::string>& BundledFilters() {
  static const std::vector<std::string> names = {"cas", "isi"};
  return names;
}

namespace {

fs::path ProgramDir() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : self.parent_path();
}

}  // namespace

std::string FindPlugin(const std::string& nameOrPath) {
  bool bundled = false;
  for (const std::string& name : BundledFilters()) bundled = bundled || name == nameOrPath;
  if (!bundled) return fs::exists(nameOrPath) ? fs::absolute(nameOrPath).string() : "";
  const std::string file = "lib" + nameOrPath + "filter.so";
  const fs::path dir = ProgramDir();
  for (const fs::path& candidate :
       {dir / file, dir / ".." / "lib" / "refimport" / file, dir / ".." / "lib64" / "refimport" / file}) {
    if (fs::exists(candidate)) return fs::weakly_canonical(candidate).string();
  }
  return "";
}
