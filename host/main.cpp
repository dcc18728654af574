// refimport: imports reference files through the filter plug-ins and writes
// the references out.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "input.h"
#include "platform/frontend.h"
#include "platform/messagebox.h"
#include "platform/process.h"
#include "plugin.h"
#include "settings.h"
#include "writer.h"

namespace {

constexpr platform::WindowHandle HostWindow = 1;

constexpr int ExitOk = 0;
constexpr int ExitInputFailed = 1;
constexpr int ExitUsage = 2;

void Complain(const std::string& text) { std::fprintf(stderr, "refimport: %s\n", text.c_str()); }

// Boxes shown during the current LOADREF call.
std::vector<ShownBox>* boxesOfCall = nullptr;

void RecordBox(const platform::MessageBoxRequest& box, void*) {
  if (boxesOfCall != nullptr) boxesOfCall->push_back({box.caption, box.text});
}

// Plug-ins stay loaded for the whole run.
class PluginSet {
 public:
  FilterPlugin* Get(const std::string& nameOrPath, std::string& error) {
    const std::string path = FindPlugin(nameOrPath);
    if (path.empty()) {
      error = "cannot find the filter '" + nameOrPath + "' (give cas, isi or the path of a plug-in)";
      return nullptr;
    }
    if (auto found = loaded_.find(path); found != loaded_.end()) return found->second.get();
    auto plugin = FilterPlugin::Load(path, error);
    if (!plugin) {
      error = "cannot load the filter " + path + ": " + error;
      return nullptr;
    }
    return (loaded_[path] = std::move(plugin)).get();
  }

  // The bundled filter whose file patterns claim the file.
  FilterPlugin* ForFile(const std::string& file, std::string& error) {
    for (const std::string& name : BundledFilters()) {
      FilterPlugin* plugin = Get(name, error);
      if (plugin != nullptr && plugin->ClaimsFile(file)) return plugin;
    }
    error = "cannot tell which filter reads " + file +
            " from its name; choose one with --filter cas or --filter isi";
    return nullptr;
  }

 private:
  std::map<std::string, std::unique_ptr<FilterPlugin>> loaded_;
};

struct ImportOptions {
  std::vector<std::string> files;
  std::string filter;
  std::string settings;
  std::string format = "raw";
};

// Imports one file; answers the number of references delivered, -1 when the
// file could not be read.
long ImportFile(FilterPlugin& plugin, const std::string& file, const std::string& iniPath,
                ReferenceWriter& writer) {
  InputFile input(file);
  if (!input.IsOpen()) {
    Complain("cannot open " + file + ": " + input.Error());
    return -1;
  }
  long delivered = 0;
  for (;;) {
    std::vector<ShownBox> boxes;
    boxesOfCall = &boxes;
    const void* record = plugin.loadRef(HostWindow, &input.Record(), iniPath.c_str());
    boxesOfCall = nullptr;
    Reference ref = CopyRecord(record, plugin.SlotCount());
    ref.boxes = std::move(boxes);
    writer.Write(ref);
    if (ref.status != 2) ++delivered;
    if (ref.status != 0) break;
  }
  if (!input.Error().empty()) {
    Complain("reading " + file + " failed: " + input.Error());
    return -1;
  }
  return delivered;
}

int RunImport(const ImportOptions& options, PluginSet& plugins, const std::string& iniPath) {
  auto writer = MakeRawWriter(stdout);
  writer->Begin();
  int status = ExitOk;
  for (const std::string& file : options.files) {
    std::string error;
    FilterPlugin* plugin =
        options.filter.empty() ? plugins.ForFile(file, error) : plugins.Get(options.filter, error);
    if (plugin == nullptr) {
      Complain(error);
      status = ExitInputFailed;
      continue;
    }
    const long delivered = ImportFile(*plugin, file, iniPath, *writer);
    if (delivered <= 0) status = ExitInputFailed;
    if (delivered == 0) Complain(file + " holds no reference that the filter could read");
  }
  writer->End();
  std::fflush(stdout);
  return status;
}

int RunOptions(const std::string& filter, PluginSet& plugins, const std::string& iniPath) {
  std::string error;
  FilterPlugin* plugin = plugins.Get(filter, error);
  if (plugin == nullptr) {
    Complain(error);
    return ExitUsage;
  }
  plugin->opts(HostWindow, iniPath.c_str());
  return ExitOk;
}

int RunFilters(PluginSet& plugins) {
  for (const std::string& name : BundledFilters()) {
    std::string error;
    FilterPlugin* plugin = plugins.Get(name, error);
    if (plugin == nullptr) {
      Complain(error);
      continue;
    }
    std::printf("%s: %s (%s)\n", name.c_str(), plugin->FormatName().c_str(), plugin->Path().c_str());
    for (const FileSpec& spec : plugin->FileSpecs())
      std::printf("  %-24s %s\n", spec.description.c_str(), spec.pattern.c_str());
  }
  return ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"refimport: reads CAS text files, STN Express transcripts and BIDS (ISI) downloads\n"
               "through their import filters and writes the references out."};
  app.set_version_flag("--version", std::string("refimport ") + REFIMPORT_VERSION);
  ImportOptions options;
  std::string keys;
  app.add_option("FILE", options.files, "input files; - reads standard input");
  app.add_option("--filter", options.filter, "cas, isi or the path of a filter plug-in (default: by file name)");
  app.add_option("--settings", options.settings, "the settings file (default: ~/.config/refimport.ini)");
  app.add_option("--format", options.format, "output format")->check(CLI::IsMember({"raw"}));
  app.add_option("--keys", keys, "answer dialogs and boxes with these keys, e.g. \"Tab Space Enter\"");

  auto* optionsCommand = app.add_subcommand("options", "show a filter's options dialog");
  std::string optionsFilter;
  optionsCommand->add_option("--filter", optionsFilter, "cas or isi")->required();
  optionsCommand->add_option("--settings", options.settings, "the settings file");
  optionsCommand->add_option("--keys", keys, "answer the dialog with these keys");
  auto* filtersCommand = app.add_subcommand("filters", "list the filters and the files they read");
  app.require_subcommand(0, 1);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? ExitOk : ExitUsage;
  }

  std::unique_ptr<platform::ScriptedFrontEnd> scripted;
  if (!keys.empty()) {
    scripted = std::make_unique<platform::ScriptedFrontEnd>(platform::ScriptedFrontEnd::ParseKeys(keys));
    platform::SetFrontEnd(scripted.get());
  }
  platform::SetMessageBoxObserver(&RecordBox, nullptr);
  platform::SetProcessEndHook([](int) { std::fflush(stdout); });

  PluginSet plugins;
  if (filtersCommand->parsed()) return RunFilters(plugins);

  std::string error;
  const std::string iniPath = ResolveSettingsFile(options.settings, error);
  if (iniPath.empty()) {
    Complain(error);
    return ExitUsage;
  }
  if (optionsCommand->parsed()) return RunOptions(optionsFilter, plugins, iniPath);
  if (options.files.empty()) {
    Complain("no input file; see refimport --help");
    return ExitUsage;
  }
  return RunImport(options, plugins, iniPath);
}
