/*
 * Turns a filter's name or path into a plug-in file, checks who may change that file, and binds
 * its four entry points. FindPlugin gives a path that FilterPlugin::Load accepts; Load runs
 * TrustedPluginFile before the loader sees the library, and hands out a plug-in only when every
 * entry point was found. Bundled names go through BundledNamed, so CheckFilterArgument and
 * FindPlugin agree on what counts as one.
 */
#include "plugin.h"

#include <fnmatch.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/loader.h"

namespace fs = std::filesystem;

std::unique_ptr<FilterPlugin> FilterPlugin::Load(const std::string& path, std::string& error) {
  if (!TrustedPluginFile(path, error)) return nullptr;
  // This has to follow the file check, because loading a shared library can already run its
  // initialisers in this process.
  platform::ModuleHandle module = platform::LoadLibrary(path, &error);
  if (module == nullptr) return nullptr;
  // The constructor is private, which rules out std::make_unique.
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
  // FormatName calls through whoAmI_, so this lookup must stay below the null check.
  plugin->known_ = &FilterOfFormat(plugin->FormatName());
  return plugin;
}

// loadRef and opts point into the module, so neither may be called once the plug-in is destroyed.
FilterPlugin::~FilterPlugin() { platform::FreeLibrary(module_); }

std::string FilterPlugin::FormatName() const { return whoAmI_(); }

std::vector<FileSpec> FilterPlugin::FileSpecs() const {
  std::vector<FileSpec> specs;
  // Pairs of NUL-terminated texts, ended by an empty description.
  for (const char* p = getSpecs_(); *p != '\0';) {
    FileSpec spec;
    spec.description = p;
    // For "A\0*.x\0\0", p moves 2 bytes to the pattern and then 4 to the last NUL, which ends the
    // loop with one pair read.
    p += spec.description.size() + 1;
    spec.pattern = p;
    p += spec.pattern.size() + 1;
    specs.push_back(std::move(spec));
  }
  return specs;
}

bool FilterPlugin::ClaimsFile(const std::string& fileName) const {
  // Patterns are matched against the last path component, so folder names play no part.
  const std::string base = fs::path(fileName).filename().string();
  for (const FileSpec& spec : FileSpecs()) {
    if (spec.MatchesAnything()) continue;
    if (fnmatch(spec.pattern.c_str(), base.c_str(), FNM_CASEFOLD) == 0) return true;
  }
  return false;
}

const std::vector<std::string>& BundledFilters() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const KnownFilter* filter : BundledFilterList) list.emplace_back(filter->Name);
    return list;
  }();
  return names;
}

namespace {

// The bundled filter the word names in any case; null for none.
const KnownFilter* BundledNamed(const std::string& word) {
  std::string lower = word;
  // Folds ASCII letters only, whatever the locale: "CAS" becomes "cas". A name in the list must be
  // lower case to be found here.
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const KnownFilter* filter : BundledFilterList)
    if (lower == filter->Name) return filter;
  return nullptr;
}

// True when the group has no member but the owner and is the owner's own.
bool OwnersOwnGroup(uid_t owner, gid_t gid) {
  const passwd* user = getpwuid(owner);
  if (user == nullptr || user->pw_gid != gid) return false;
  // Copied because getpwuid answers static storage that a later lookup may overwrite.
  const std::string name = user->pw_name;
  const group* entry = getgrgid(gid);
  if (entry == nullptr) return false;
  for (char** member = entry->gr_mem; *member != nullptr; ++member)
    if (name != *member) return false;
  return true;
}

std::string Octal(mode_t mode) {
  char text[8];
  // The mask drops the file type bits, so 0100664 gives "0664"; four digits and the NUL fit in
  // text.
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Plain system calls: a path the system refuses (a loop of links, a name too
// long, a folder that cannot be searched) is an error number, not a throw.
std::string ProgramDir() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  // readlink adds no NUL, so the length has to come from n.
  const std::string path(self, static_cast<std::size_t>(n));
  // "/usr/bin/refimport" has its last slash at 8 and gives "/usr/bin"; for a program in the root
  // folder the minimum of 1 keeps the "/".
  return path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
}

std::string Absolute(const std::string& path) {
  if (path.starts_with('/')) return path;
  char here[PATH_MAX];
  return getcwd(here, sizeof here) != nullptr ? std::string(here) + "/" + path : path;
}

}  // namespace

std::string CheckFilterArgument(const std::string& value) {
  // Nothing is looked up on disk here; a path that does not exist passes and is left for
  // FindPlugin to miss.
  if (BundledNamed(value) != nullptr || value.find('/') != std::string::npos) return "";
  std::string names;
  for (const std::string& name : BundledFilters()) names += (names.empty() ? "" : ", ") + name;
  return "there is no filter '" + value + "': give " + names +
         " or the path of a plug-in with a / in it (such as ./libmyfilter.so)";
}

bool TrustedPluginFile(const std::string& path, std::string& error) {
  struct stat info {};
  // stat follows links, so type, owner and mode are those of the file a link leads to.
  if (stat(path.c_str(), &info) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = "it is not a regular file";
    return false;
  }
  if (info.st_uid != geteuid() && info.st_uid != 0) {
    error = "the file belongs to another user (uid " + std::to_string(info.st_uid) +
            "); a plug-in must be your own or root's";
    return false;
  }
  const bool othersWrite = (info.st_mode & S_IWOTH) != 0;
  // Mode 0666 is refused outright, while 0664 passes only if OwnersOwnGroup agrees. The user and
  // group lookups are made only when group write is the deciding bit.
  if (othersWrite || ((info.st_mode & S_IWGRP) != 0 && !OwnersOwnGroup(info.st_uid, info.st_gid))) {
    error = std::string("the file may be changed by ") + (othersWrite ? "anyone" : "its group") + " (mode " +
            Octal(info.st_mode) + "); make it writable by its owner alone (chmod go-w)";
    return false;
  }
  return true;
}

std::string FindPlugin(const std::string& nameOrPath) {
  std::string error;
  return FindPlugin(nameOrPath, error);
}

std::string FindPlugin(const std::string& nameOrPath, std::string& error) {
  const KnownFilter* bundled = BundledNamed(nameOrPath);
  struct stat info {};
  if (bundled == nullptr) {
    if (nameOrPath.find('/') == std::string::npos) return "";
    // Made absolute so that a later change of working folder does not alter which file is meant.
    if (stat(nameOrPath.c_str(), &info) == 0) return Absolute(nameOrPath);
    if (errno != ENOENT) error = "cannot use the filter " + nameOrPath + ": " + std::strerror(errno);
    return "";
  }
  const std::string file = bundled->Library;
  const std::string dir = ProgramDir();
  for (const std::string& candidate :
       {dir + "/" + file, dir + "/../lib/refimport/" + file, dir + "/../lib64/refimport/" + file}) {
    // realpath answers null for a candidate that does not exist, so it is also the existence test,
    // and the first hit wins. Its result is allocated with malloc and must be freed.
    if (char* real = realpath(candidate.c_str(), nullptr)) {
      const std::string found = real;
      std::free(real);
      return found;
    }
  }
  return "";
}
