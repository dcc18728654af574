// refimport: imports reference files through the filter plug-ins and writes
// the references out.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "detect.h"
#include "formats.h"
#include "input.h"
#include "output.h"
#include "platform/frontend.h"
#include "platform/keys.h"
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


// One line on standard error, its control characters (in file names, say) made visible.
void Complain(const std::string& text) {
  std::fprintf(stderr, "refimport: %s\n", platform::VisibleText(text).c_str());
}

// "1 reference", "2 references".
std::string References(long n) { return std::to_string(n) + (n == 1 ? " reference" : " references"); }

int Usage(const std::string& text) {
  Complain(text);
  return ExitUsage;
}

// A filter that ends the process with code 0 has halted the run (the user
// answered No to its report, say); the run did not succeed.
[[noreturn]] void EndHalted() {
  std::fflush(nullptr);
  _exit(ExitInputFailed);
}

// Boxes shown during the current LOADREF call.
std::vector<ShownBox>* boxesOfCall = nullptr;

void RecordBox(const platform::MessageBoxRequest& box, void*) {
  if (boxesOfCall != nullptr) boxesOfCall->push_back({box.caption, box.text});
}

// Passes everything on and counts the dialogs (message boxes aside): during an
// import each one is the filter offering a record for selective import.
class CountingFrontEnd : public platform::FrontEnd {
 public:
  explicit CountingFrontEnd(platform::FrontEnd& inner) : inner_(inner) {}
  int ShowMessageBox(const platform::MessageBoxRequest& box) override { return inner_.ShowMessageBox(box); }
  void RunDialog(platform::DialogWindow& dialog) override {
    if (!platform::IsMessageBox(dialog)) ++dialogs_;
    inner_.RunDialog(dialog);
  }
  // The dialogs shown since the last call.
  long TakeCount() { return std::exchange(dialogs_, 0); }

 private:
  platform::FrontEnd& inner_;
  long dialogs_ = 0;
};
CountingFrontEnd* dialogCounter = nullptr;

// Plug-ins loaded for their names and file patterns. Each input is imported
// by a fresh load (Fresh), so that nothing a filter kept from one input, such
// as a Stop pressed in its dialog, carries over to the next. A load that has
// only named itself and its patterns is still as fresh as a first load, so
// the first input takes it and each later one a new load: one load per input.
class PluginSet {
 public:
  FilterPlugin* Get(const std::string& nameOrPath, std::string& error) {
    const std::string path = PathOf(nameOrPath, error);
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

  // The bundled filter whose file patterns claim the file, or null.
  FilterPlugin* ForName(const std::string& file) {
    std::string error;
    for (const std::string& name : BundledFilters()) {
      FilterPlugin* plugin = Get(name, error);
      if (plugin != nullptr && plugin->ClaimsFile(file)) return plugin;
    }
    return nullptr;
  }

  // The plug-in with the state of a first load, for one input: this load if
  // no input has used it yet, else the plug-in unloaded and loaded again.
  FilterPlugin* Fresh(FilterPlugin* plugin, std::string& error) {
    const std::string path = plugin->Path();
    if (used_.insert(path).second) return plugin;
    loaded_.erase(path);
    return Get(path, error);
  }

 private:
  // Finding a plug-in looks at the file system; once per name is enough.
  std::string PathOf(const std::string& nameOrPath, std::string& error) {
    if (auto found = paths_.find(nameOrPath); found != paths_.end()) return found->second;
    std::string path = FindPlugin(nameOrPath, error);
    if (!path.empty()) paths_.emplace(nameOrPath, path);
    return path;
  }

  std::map<std::string, std::string> paths_;
  std::map<std::string, std::unique_ptr<FilterPlugin>> loaded_;
  std::set<std::string> used_;  // paths whose current load an input has used
};

struct ImportOptions {
  std::vector<std::string> files;
  std::string filter;
  std::string settings;
  std::string format;
  std::string output;
  std::string lineEnds = "auto";
  std::string encoding = "auto";
  bool quiet = false;
};

struct FileSummary {
  std::string name;
  long delivered = 0;
  long skipped = 0;    // LoadNone for a record that was read
  long truncated = 0;  // calls that showed the truncation alert
  long replaced = 0;   // characters that Windows-1252 lacks
  long declined = 0;   // records offered in selective import and not taken
};

// What the process-end hook needs to finish the output when a filter stops
// the process in the middle of a file.
struct RunState {
  ReferenceWriter* writer = nullptr;
  Output* output = nullptr;
  Progress* progress = nullptr;
  const FileSummary* current = nullptr;
  long total = 0;
  long declined = 0;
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
  const std::string how = code == 0 ? "halted the run" : "stopped the run (code " + std::to_string(code) + ")";
  Complain(name + ": the filter " + how + " after " +
           References(run.current != nullptr ? run.current->delivered : 0) + "; " +
           (kept ? "what was delivered before is complete in " + where
                 : error.empty() ? where + " is left as it was" : error));
  if (const std::string cause = StopCause(code); !cause.empty()) Complain(cause);
  if (code == 0) EndHalted();
  // The platform then ends the process with the stop's own code as its status.
}

// The filter for a file: --filter, else the patterns of the file's name, else
// the records that the file's start holds.
FilterPlugin* ChooseFilter(const ImportOptions& options, PluginSet& plugins, const std::string& file,
                           const InputFile& input, const std::string& name, std::string& error) {
  if (!options.filter.empty()) return plugins.Get(options.filter, error);
  if (file != "-") {
    if (FilterPlugin* plugin = plugins.ForName(file)) return plugin;
  }
  const char* filter = nullptr;
  switch (MatchContent(input.Preview())) {
    case ContentMatch::Cas: filter = CasFilter.Name; break;
    case ContentMatch::Isi: filter = IsiFilter.Name; break;
    case ContentMatch::None:
      error = "cannot tell which filter reads " + name +
              ": no filter claims its name and its start holds no CAS or BIDS (ISI) record; "
              "choose one with --filter cas or --filter isi";
      return nullptr;
    case ContentMatch::Both:
      error = "cannot tell which filter reads " + name +
              ": its start holds both CAS and BIDS (ISI) records; choose one with --filter cas or --filter isi";
      return nullptr;
  }
  FilterPlugin* plugin = plugins.Get(filter, error);
  if (plugin != nullptr && !options.quiet)
    std::fprintf(stderr, "refimport: %s: read as %s (chosen by content)\n", name.c_str(), plugin->FormatName().c_str());
  return plugin;
}

// Imports one file; answers false when it could not be read.
bool ImportFile(FilterPlugin& plugin, InputFile& input, const std::string& iniPath,
                ReferenceWriter& writer, Progress& progress, FileSummary& summary) {
  progress.Start(summary.name, input.Size());
  Reference ref;  // reused from call to call, its slots keeping their room
  for (;;) {
    const std::uint64_t before = input.Position();
    ref.boxes.clear();
    boxesOfCall = &ref.boxes;
    dialogCounter->TakeCount();
    const void* record = plugin.loadRef(HostWindow, &input.Record(), iniPath.c_str());
    boxesOfCall = nullptr;
    const RecordView view(record, plugin.SlotCount());
    ref.status = view.Status();
    ref.kind = view.Kind();
    if (const char* caption = plugin.Known().TruncationCaption)
      for (const ShownBox& box : ref.boxes) summary.truncated += box.caption == caption;
    // Every record offered but the one delivered (if any) was declined.
    if (const long offered = dialogCounter->TakeCount(); offered > 0) {
      summary.declined += offered - (ref.status != LoadNone ? 1 : 0);
      activeRun->declined += offered - (ref.status != LoadNone ? 1 : 0);
    }
    writer.WriteRecord(view, ref);  // the view is valid up to the next call
    if (activeRun->output->Failed()) return false;  // the run ends at once
    if (ref.status != LoadNone) {
      ++summary.delivered;
      ++activeRun->total;
    }
    progress.Update(input.SourcePosition(), summary.delivered);
    if (ref.status == LoadMore) continue;
    if (!CarriesRecord(view)) break;
    ++summary.skipped;
    if (input.Position() == before || input.AtKnownEnd()) break;
  }
  progress.Clear();
  summary.replaced = input.Replaced();
  if (!input.Error().empty()) {
    Complain("reading " + summary.name + " failed: " + input.Error());
    return false;
  }
  return true;
}

// ", 3 characters replaced" for the summary line, or nothing.
std::string ReplacedNote(long replaced) {
  if (replaced == 0) return "";
  return ", " + std::to_string(replaced) + (replaced == 1 ? " character" : " characters") + " replaced";
}


// The format asked for, else the one the -o file's ending names; "" when
// that ending names none.
std::string FormatForOutput(const ImportOptions& options) {
  if (!options.format.empty()) return options.format;
  if (options.output.empty() || options.output == "-") return "text";
  return FormatForFile(options.output);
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
  const platform::ProcessEndHook previousHook = platform::SetProcessEndHook(&FinishAfterStop);

  const InputSettings settings{options.lineEnds == "as-is" ? LineEnds::AsIs : LineEnds::Auto, options.encoding};
  writer->Begin();
  int status = ExitOk;
  for (const std::string& file : options.files) {
    FileSummary summary;
    summary.name = file == "-" ? "standard input" : file;
    run.current = &summary;
    InputFile input(file, settings);
    if (!input.IsOpen()) {
      Complain("cannot open " + summary.name + ": " + input.Error() + "; check the name and the permissions");
      status = ExitInputFailed;
      continue;
    }
    FilterPlugin* plugin = ChooseFilter(options, plugins, file, input, summary.name, error);
    if (plugin != nullptr) plugin = plugins.Fresh(plugin, error);
    if (plugin == nullptr) {
      Complain(error);
      status = ExitInputFailed;
      continue;
    }
    const bool read = ImportFile(*plugin, input, iniPath, *writer, progress, summary);
    if (output.Failed()) break;
    if (!read) {
      status = ExitInputFailed;
      continue;
    }
    if (!options.quiet) {
      const std::string declined =
          summary.declined > 0 ? ", " + std::to_string(summary.declined) + " declined" : std::string();
      std::fprintf(stderr, "refimport: %s: %s, %ld skipped, %ld truncated%s%s\n",
                   platform::VisibleText(summary.name).c_str(), References(summary.delivered).c_str(),
                   summary.skipped, summary.truncated, declined.c_str(), ReplacedNote(summary.replaced).c_str());
    }
    // Declining every record is the user's choice, not a file the filter cannot read.
    if (summary.delivered == 0 && summary.declined == 0) {
      Complain(summary.name + " holds no reference that the " + plugin->FormatName() +
               " filter could read; check the file, or choose another filter with --filter");
      status = ExitInputFailed;
    }
  }
  writer->End();
  platform::SetProcessEndHook(previousHook);
  activeRun = nullptr;

  if (output.Failed()) {
    progress.Clear();
    Complain(output.Error());
    return ExitInputFailed;
  }
  if (output.ToFile() && run.total == 0) {
    output.Discard();
    Complain(std::string(run.declined > 0 ? "no reference was imported; " : "no reference was read; ") +
             output.Path() + " is left as it was");
    return run.declined > 0 ? status : ExitInputFailed;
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
    // The catch-all pattern chooses nothing here.
    for (const FileSpec& spec : plugin->FileSpecs())
      if (!spec.MatchesAnything()) std::printf("  %-24s %s\n", spec.description.c_str(), spec.pattern.c_str());
  }
  return status;
}

int RunFormats() {
  for (const OutputFormat& format : OutputFormats()) {
    std::string endings;
    for (const std::string& ending : format.endings) {
      if (!endings.empty()) endings += ' ';
      endings += ending;
    }
    std::printf("%-9s %-7s %s\n", format.name.c_str(), endings.c_str(), format.description.c_str());
  }
  return ExitOk;
}

// A parse error in words a user of refimport reads.
std::string UsageText(const CLI::ParseError& e) {
  std::string text = e.what();
  if (const std::string extra = "The following argument was not expected: "; text.starts_with(extra))
    return "unknown option or argument " + text.substr(extra.size());
  if (const std::string extras = "The following arguments were not expected: "; text.starts_with(extras))
    return "unknown options or arguments " + text.substr(extras.size());
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// The command line's own checks: key names, the output's format.
std::optional<std::string> CheckUsage(const ImportOptions& options, const std::string& keys) {
  for (const std::string& name : platform::ScriptedFrontEnd::ParseKeys(keys))
    if (!platform::ParseKeyName(name))
      return "--keys: '" + name + "' is not a key name; give names separated by blanks: " +
             platform::KeyNameList();
  if (!options.format.empty()) {
    for (const OutputFormat& format : OutputFormats())
      if (format.name == options.format) return std::nullopt;
    return "--format: '" + options.format + "' is not a format; the formats are " + FormatNameList();
  }
  if (FormatForOutput(options).empty())
    return "-o " + options.output + ": the ending " + std::filesystem::path(options.output).extension().string() +
           " names no format; give --format (" + FormatNameList() + ") or one of the endings " +
           FormatEndingList();
  return std::nullopt;
}

constexpr const char* Examples = R"(Examples:
  refimport examples/zeolites.isi                 list the references on the terminal
  refimport -o refs.bib examples/*.CA             BibTeX for every CAS file in one file
  refimport --format ris < download.txt           standard input; the filter chosen by content
  refimport options --filter cas                  choose what the CAS filter imports

Exit status: 0 success (also when every record was declined); 1 an input could
not be read or gave no reference, the output could not be written, the options
could not be stored, or a filter halted the run; 2 a usage error or a settings
file that cannot be used; a filter's runtime-error stop gives its code (such as
203).)";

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
  app.add_option("FILE", options.files, "input files, all written to one output; - reads standard input,\n"
                 "as does no FILE when standard input is not a terminal")
      ->type_name("");
  app.add_option("-f,--format", options.format,
                 "text (the default), ris, bibtex, csl-json or raw; with -o and no format,\n"
                 "the file's ending (.txt, .ris, .bib, .json, .jsonl, in any case) chooses it")
      ->type_name("FORMAT");
  app.add_option("-o,--output", options.output,
                 "write to FILE (replaced when the run ends) instead of standard output")
      ->type_name("FILE");
  const CLI::Validator filterName([](const std::string& value) { return CheckFilterArgument(value); }, "");
  app.add_option("--filter", options.filter, "cas, isi or the path of a filter plug-in (default: by file name,\n"
                 "else by the records the file's first 64 KiB hold)")
      ->check(filterName)
      ->type_name("NAME");
  app.add_option("--settings", options.settings, "the settings file (default: ~/.config/refimport.ini)")
      ->type_name("FILE");
  app.add_option("--keys", keys,
                 "answer dialogs and boxes with these keys, e.g. \"Tab Space Enter\": Enter,\n"
                 "Escape, Tab, Shift+Tab, Space, Close, or a mnemonic such as c or Alt+c")
      ->type_name("KEYS");
  app.add_option("--line-ends", options.lineEnds,
                 "auto (the default): a file whose first line end is a bare LF gets CR LF\n"
                 "for every bare LF; as-is: the filters get the line ends as they are")
      ->check(CLI::IsMember({"auto", "as-is"}))
      ->type_name("MODE");
  app.add_option("--encoding", options.encoding,
                 "the inputs' character set, any name iconv knows (utf-8, cp850, ...);\n"
                 "auto (the default): UTF-8 if the file starts with a byte order mark or\n"
                 "its first 64 KiB are valid UTF-8, else Windows-1252")
      ->check(CLI::Validator(
          [](std::string& name) { return KnownEncoding(name) ? std::string() : "unknown character set: " + name; },
          ""))
      ->type_name("NAME");
    app.add_flag("-q,--quiet", options.quiet, "no progress bar, no summary, no note of a dialog answered for you");

  auto* optionsCommand = app.add_subcommand("options", "show a filter's options dialog");
  std::string optionsFilter;
  optionsCommand->add_option("--filter", optionsFilter, "cas or isi")->required()->check(filterName);
  optionsCommand->add_option("--settings", options.settings, "the settings file");
  optionsCommand->add_option("--keys", keys, "answer the dialog with these keys");
  optionsCommand->add_flag("-q,--quiet", options.quiet, "no note of a dialog answered without a person");
  auto* filtersCommand = app.add_subcommand("filters", "list the filters and the files they read");
  auto* formatsCommand = app.add_subcommand("formats", "list the output formats and their file endings");
  app.require_subcommand(0, 1);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    return Usage(UsageText(e) + "; see refimport --help");
  }
  if (const std::optional<std::string> wrong = CheckUsage(options, keys)) return Usage(*wrong);
  if (formatsCommand->parsed()) return RunFormats();

  std::unique_ptr<platform::FrontEnd> frontEnd =
      platform::MakeFrontEnd(keys.empty() ? std::nullopt : std::optional<std::string>(keys), options.quiet);
  CountingFrontEnd counting(*frontEnd);
  dialogCounter = &counting;
  platform::SetFrontEnd(&counting);
  struct FrontEndReset {
    ~FrontEndReset() { platform::SetFrontEnd(nullptr); }
  } frontEndReset;
  platform::SetMessageBoxObserver(&RecordBox, nullptr);
  platform::SetProcessEndHook([](int code) {
    if (const std::string cause = StopCause(code); !cause.empty()) Complain(cause);
    std::fflush(stdout);
    if (code == 0) {
      Complain("the filter halted the run");
      EndHalted();
    }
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
  if (options.files.empty() && !isatty(STDIN_FILENO)) options.files.push_back("-");
  if (options.files.empty()) {
    Complain("no input file; see refimport --help");
    return ExitUsage;
  }
  return RunImport(options, plugins, iniPath);
}
