// A filter plug-in as the host uses it: loaded through the platform loader,
// its entry points bound by name.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "entrypoints.h"
#include "known_filters.h"

struct FileSpec {
  std::string description;
  std::string pattern;
  // The catch-all pattern ("*.*", "*"), which says nothing about the file.
  bool MatchesAnything() const { return pattern == "*.*" || pattern == "*"; }
};

class FilterPlugin {
 public:
  // Answers null and sets error when the library cannot be loaded or lacks
  // an entry point, or when it is a file that someone else may change
  // (TrustedPluginFile).
  static std::unique_ptr<FilterPlugin> Load(const std::string& path, std::string& error);
  ~FilterPlugin();
  FilterPlugin(const FilterPlugin&) = delete;
  FilterPlugin& operator=(const FilterPlugin&) = delete;

  const std::string& Path() const { return path_; }
  std::string FormatName() const;
  std::vector<FileSpec> FileSpecs() const;
  // True when a pattern other than the catch-all matches the file's name,
  // without regard to case.
  bool ClaimsFile(const std::string& fileName) const;
  // What refimport knows of it, by its format name (OtherFilter for a
  // plug-in it does not come with).
  const KnownFilter& Known() const { return *known_; }
  int SlotCount() const { return known_->SlotCount; }

  LoadRefFunc loadRef = nullptr;
  OptsFunc opts = nullptr;

 private:
  FilterPlugin() = default;
  std::string path_;
  platform::ModuleHandle module_ = nullptr;
  WhoAmIFunc whoAmI_ = nullptr;
  GetSpecsFunc getSpecs_ = nullptr;
  const KnownFilter* known_ = &OtherFilter;
};

// The plug-in file for a short name ("cas", "isi", in any case) or a path
// that holds a "/"; empty when it cannot be found or is neither. Plug-ins lie
// beside the program in the build tree and in ../lib/refimport beside it
// once installed.
std::string FindPlugin(const std::string& nameOrPath);
// The same; error says why when a path cannot be looked at (left empty when
// it does not exist).
std::string FindPlugin(const std::string& nameOrPath, std::string& error);
// The short names of the bundled plug-ins.
const std::vector<std::string>& BundledFilters();
// "" when the value of --filter is a bundled filter's name or a path with a
// "/"; else the usage error, which lists the filters. A bare word is never
// taken for a file in the current folder.
std::string CheckFilterArgument(const std::string& value);
// A plug-in runs with the user's rights, so it is loaded only from a file
// that no one else may change: owned by the user or by root, and writable by
// no one else (group write only where the group is the owner's own and has
// no other member). Answers false with the reason otherwise.
bool TrustedPluginFile(const std::string& path, std::string& error);
