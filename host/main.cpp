// refimport: imports reference files through the filter plug-ins and writes
// the references out.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "input.h"
#include "output.h"
#include "platform/frontend.h"
#include "platform/messagebox.h"
#include "platform/process.h"
#include "platform/visible.h"
#include "plugin.h"
#include "progress.h"
#include "settings.h"
#include "writer.h"

namespace {

constexpr platform::WindowHandle HostWindow = 1;

constexpr int ExitOk = 0;
constexpr int ExitInputFailed = 1;
constexpr int ExitUsage = 2;

constexpr const char* TruncatedCaption = "Reference has been truncated!";

// One line on standard error, its control characters (in file names, say) made visible.
void Complain(const std::string& text) {
  std::fprintf(stderr, "refimport: %s\n", platform::VisibleText(text).c_str());
}

// Boxes shown during the current LOADREF call.
std::vector<ShownBox>* boxesOfCall = nullptr;

void RecordBox(const platform::MessageBoxRequest& box, void*) {
  if (boxesOfCall != nullptr) boxesOfCall->push_back({box.caption, box.text});
}

// Plug-ins loaded for their names and file patterns. Each input is imported
// by a fresh load (Fresh), so that nothing a filter kept from one input, such
// as a Stop pressed in its dialog, carries over to the next.
class PluginSet {
 public:
  FilterPlugin* Get(const std::string& nameOrPath, std::string& error) {
    const std::string path = FindPlugin(nameOrPath, error);
    if (path.empty()) {
      if (!error.empty()) return nullptr;
      error = "cannot find the filter '" + nameOrPath + "'; give cas, isi or the path of a plug-in";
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

  // The plug-in unloaded and loaded again, with the state of a first load.
  FilterPlugin* Fresh(FilterPlugin* plugin, std::string& error) {
    const std::string path = plugin->Path();
    loaded_.erase(path);
    return Get(path, error);
  }

 private:
  std::map<std::string, std::unique_ptr<FilterPlugin>> loaded_;
};

struct ImportOptions {
  std::vector<std::string> files;
  std::string filter;
  std::string settings;
  std::string format;
  std::string output;
  bool quiet = false;
};

struct FileSummary {
  std::string name;
  long delivered = 0;
  long skipped = 0;    // LoadNone for a record that was read
  long truncated = 0;  // calls that showed the truncation alert
};

// What the process-end hook needs to finish the output when a filter stops
// the process in the middle of a file.
struct RunState {
  ReferenceWriter* writer = nullptr;
  Output* output = nullptr;
  Progress* progress = nullptr;
  const FileSummary* current = nullptr;
  long total = 0;
};
RunState* activeRun = nullptr;

void FinishAfterStop(int code) {
  RunState& run = *activeRun;
  run.progress->Clear();
  run.writer->End();
  std::string error;
  const bool toFile = run.output->ToFile();
  const bool kept = (run.total > 0 || !toFile) && run.output->Commit(error);
  if (!kept) run.output->Discard();
  const std::string name = run.current != nullptr ? run.current->name : std::string("the input");
  std::string where = toFile ? run.output->Path() : std::string("the output");
  Complain(name + ": the filter stopped the run (code " + std::to_string(code) + ") after " +
           std::to_string(run.current != nullptr ? run.current->delivered : 0) + " references; " +
           (kept ? "what was delivered before is complete in " + where
                 : error.empty() ? where + " is left as it was" : error));
  if (const std::string cause = StopCause(code); !cause.empty()) Complain(cause);
  // The platform then ends the process with the stop's own code as its status.
}

// A LoadNone that still carries a record: the filter read one and did not
// deliver it. An empty one ends the input (its end, or Stop in a dialog).
bool CarriesRecord(const Reference& ref) {
  return ref.status == 2 && !ref.slots.empty() && ref.Slot(1) && !ref.Slot(1)->empty();
}

// Imports one file; answers false when it could not be read.
bool ImportFile(FilterPlugin& plugin, const std::string& file, const std::string& iniPath,
                ReferenceWriter& writer, Progress& progress, FileSummary& summary) {
  InputFile input(file);
  if (!input.IsOpen()) {
    Complain("cannot open " + summary.name + ": " + input.Error() + "; check the name and the permissions");
    return false;
  }
  progress.Start(summary.name, input.Size());
  for (;;) {
    const std::uint64_t before = input.Position();
    std::vector<ShownBox> boxes;
    boxesOfCall = &boxes;
    const void* record = plugin.loadRef(HostWindow, &input.Record(), iniPath.c_str());
    boxesOfCall = nullptr;
    Reference ref = CopyRecord(record, plugin.SlotCount());
    ref.boxes = std::move(boxes);
    for (const ShownBox& box : ref.boxes) summary.truncated += box.caption == TruncatedCaption;
    writer.Write(ref);
    if (activeRun->output->Failed()) return false;  // the run ends at once
    if (ref.status != 2) {
      ++summary.delivered;
      ++activeRun->total;
    }
    progress.Update(input.Position(), summary.delivered);
    if (ref.status == 0) continue;
    if (!CarriesRecord(ref)) break;
    ++summary.skipped;
    if (input.Position() == before || input.AtKnownEnd()) break;
  }
  progress.Finish(input.Position(), summary.delivered);
  if (!input.Error().empty()) {
    Complain("reading " + summary.name + " failed: " + input.Error());
    return false;
  }
  return true;
}

std::string FormatForOutput(const ImportOptions& options) {
  if (!options.format.empty()) return options.format;
  const std::string& out = options.output;
  for (const auto& [ending, format] : std::vector<std::pair<std::string, std::string>>{
           {".ris", "ris"}, {".bib", "bibtex"}, {".json", "csl-json"}, {".txt", "text"}}) {
    if (out.size() > ending.size() && out.compare(out.size() - ending.size(), ending.size(), ending) == 0)
      return format;
  }
  return "text";
}

int RunImport(const ImportOptions& options, PluginSet& plugins, const std::string& iniPath) {
  if (const std::string same = InputThatIsOutput(options.output, options.files); !same.empty()) {
    const bool toStdout = options.output.empty() || options.output == "-";
    const std::string out = toStdout ? "standard output" : "the output " + options.output;
    const std::string in = same == "-" ? "standard input" : "the input " + same;
    Complain(same == options.output ? same + " is both an input and the output; write to another file"
                                    : out + " and " + in + " are the same file; write to another file");
    return ExitUsage;
  }
  std::string error;
  // A filter named that cannot be used is a usage error, found before any input is read.
  if (!options.filter.empty() && plugins.Get(options.filter, error) == nullptr) {
    Complain(error);
    return ExitUsage;
  }
  Output output;
  if (!output.Open(options.output, error)) {
    Complain(error);
    return ExitInputFailed;
  }
  auto writer = MakeWriter(FormatForOutput(options), output);
  Progress progress(!options.quiet && isatty(STDERR_FILENO));
  RunState run{writer.get(), &output, &progress, nullptr, 0};
  activeRun = &run;
  platform::SetProcessEndHook(&FinishAfterStop);

  writer->Begin();
  int status = ExitOk;
  for (const std::string& file : options.files) {
    FileSummary summary;
    summary.name = file == "-" ? "standard input" : file;
    run.current = &summary;
    FilterPlugin* plugin =
        options.filter.empty() ? plugins.ForFile(file, error) : plugins.Get(options.filter, error);
    if (plugin != nullptr) plugin = plugins.Fresh(plugin, error);
    if (plugin == nullptr) {
      Complain(error);
      status = ExitInputFailed;
      continue;
    }
    const bool read = ImportFile(*plugin, file, iniPath, *writer, progress, summary);
    if (output.Failed()) break;
    if (!read) {
      status = ExitInputFailed;
      continue;
    }
    if (!options.quiet) {
      std::fprintf(stderr, "refimport: %s: %ld references, %ld skipped, %ld truncated\n",
                   platform::VisibleText(summary.name).c_str(),
                   summary.delivered, summary.skipped, summary.truncated);
    }
    if (summary.delivered == 0) {
      Complain(summary.name + " holds no reference that the " + plugin->FormatName() +
               " filter could read; check the file, or choose another filter with --filter");
      status = ExitInputFailed;
    }
  }
  writer->End();
  platform::SetProcessEndHook(nullptr);
  activeRun = nullptr;

  if (output.Failed()) {
    progress.Clear();
    Complain(output.Error());
    return ExitInputFailed;
  }
  if (output.ToFile() && run.total == 0) {
    output.Discard();
    Complain("no reference was read; " + output.Path() + " is left as it was");
    return ExitInputFailed;
  }
  if (!output.Commit(error)) {
    Complain(error);
    return ExitInputFailed;
  }
  return status;
}

int RunOptions(const std::string& filter, PluginSet& plugins, const std::string& iniPath) {
  std::string error;
  FilterPlugin* plugin = plugins.Get(filter, error);
  if (plugin == nullptr) {
    Complain(error);
    return ExitUsage;
  }
  const unsigned failuresBefore = FileFailures();
  plugin->opts(HostWindow, iniPath.c_str());
  return FileFailures() == failuresBefore ? ExitOk : ExitInputFailed;  // the filter showed why
}

int RunFilters(PluginSet& plugins) {
  int status = ExitOk;
  for (const std::string& name : BundledFilters()) {
    std::string error;
    FilterPlugin* plugin = plugins.Get(name, error);
    if (plugin == nullptr) {
      Complain(error);
      status = ExitInputFailed;
      continue;
    }
    std::printf("%s: %s (%s)\n", name.c_str(), plugin->FormatName().c_str(), plugin->Path().c_str());
    for (const FileSpec& spec : plugin->FileSpecs())
      std::printf("  %-24s %s\n", spec.description.c_str(), spec.pattern.c_str());
  }
  return status;
}

constexpr const char* Examples = R"(Examples:
  refimport examples/zeolites.isi                 list the references on the terminal
  refimport -o refs.bib examples/*.CA             BibTeX for every CAS file in one file
  refimport --format ris - < download.txt --filter isi
  refimport options --filter cas                  choose what the CAS filter imports

Exit status: 0 success; 1 an input could not be read or gave no reference, or the
output could not be written; 2 a usage error; a filter's runtime-error stop gives
its code (such as 203).)";

}  // namespace

int main(int argc, char** argv) {
  CheckStandardOutputAtExit();
  CLI::App app{"refimport: reads CAS text files, STN Express transcripts and BIDS (ISI) downloads\n"
               "through their import filters and writes the references as a listing, RIS,\n"
               "BibTeX, CSL-JSON or the filters' raw records.",
               "refimport"};
  app.set_version_flag("--version", std::string("refimport ") + REFIMPORT_VERSION);
  app.footer(Examples);
  ImportOptions options;
  std::string keys;
  app.add_option("FILE", options.files, "input files, all written to one output; - reads standard input")
      ->type_name("");
  app.add_option("-f,--format", options.format,
                 "text (the default), ris, bibtex, csl-json or raw; with -o and no format,\n"
                 "the file's ending .ris, .bib, .json or .txt chooses it")
      ->check(CLI::IsMember(FormatNames()))
      ->type_name("FORMAT");
  app.add_option("-o,--output", options.output,
                 "write to FILE (replaced when the run ends) instead of standard output")
      ->type_name("FILE");
  const CLI::Validator filterName([](const std::string& value) { return CheckFilterArgument(value); }, "");
  app.add_option("--filter", options.filter, "cas, isi or the path of a filter plug-in (default: by file name)")
      ->check(filterName)
      ->type_name("NAME");
  app.add_option("--settings", options.settings, "the settings file (default: ~/.config/refimport.ini)")
      ->type_name("FILE");
  app.add_option("--keys", keys, "answer dialogs and boxes with these keys, e.g. \"Tab Space Enter\"")
      ->type_name("KEYS");
  app.add_flag("-q,--quiet", options.quiet, "no progress bar and no summary");

  auto* optionsCommand = app.add_subcommand("options", "show a filter's options dialog");
  std::string optionsFilter;
  optionsCommand->add_option("--filter", optionsFilter, "cas or isi")->required()->check(filterName);
  optionsCommand->add_option("--settings", options.settings, "the settings file");
  optionsCommand->add_option("--keys", keys, "answer the dialog with these keys");
  auto* filtersCommand = app.add_subcommand("filters", "list the filters and the files they read");
  app.require_subcommand(0, 1);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::ostringstream out, err;
    const int code = app.exit(e, out, err);
    std::fputs(out.str().c_str(), stdout);
    std::fputs(platform::VisibleText(err.str(), true).c_str(), stderr);
    return code == 0 ? ExitOk : ExitUsage;
  }

  std::unique_ptr<platform::FrontEnd> frontEnd =
      platform::MakeFrontEnd(keys.empty() ? std::nullopt : std::optional<std::string>(keys));
  platform::SetFrontEnd(frontEnd.get());
  struct FrontEndReset {
    ~FrontEndReset() { platform::SetFrontEnd(nullptr); }
  } frontEndReset;
  platform::SetMessageBoxObserver(&RecordBox, nullptr);
  platform::SetProcessEndHook([](int code) {
    if (const std::string cause = StopCause(code); !cause.empty()) Complain(cause);
    std::fflush(stdout);
  });

  PluginSet plugins;
  if (filtersCommand->parsed()) return RunFilters(plugins);

  std::string error;
  const std::string iniPath = ResolveSettingsFile(options.settings, optionsCommand->parsed(), error);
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
