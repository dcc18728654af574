// The entry points the page's worker calls: start-up, converting one file and
// showing a filter's options. A conversion runs as refimport imports one
// file: the input read as --encoding and --line-ends say, the filter chosen as
// refimport chooses it (by the file's name, else by its first records) and
// freshly loaded, LOADREF called while it answers LoadMore, each outcome
// written as it arrives, and the same counts kept.
#include <emscripten/emscripten.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "builtin_filters.h"
#include "detect.h"
#include "html_frontend.h"
#include "input.h"
#include "json.h"
#include "page_imports.h"
#include "page_sink.h"
#include "platform/heap.h"
#include "platform/messagebox.h"
#include "platform/process.h"
#include "plugin.h"
#include "reference.h"
#include "settings.h"
#include "json.h"
#include "writer.h"

namespace {

constexpr platform::WindowHandle HostWindow = 1;

struct FileSummary {
  std::string name;
  std::string filter;     // the filter's format name
  std::string chosenBy;   // "choice", "name" or "content"
  long delivered = 0;
  long skipped = 0;    // LoadNone for a record that was read
  long truncated = 0;  // calls that showed the truncation alert
  long replaced = 0;   // characters that Windows-1252 lacks
  long declined = 0;   // records offered in selective import and not taken
  int stopCode = -1;   // the filter's stop (0: it halted the run), or -1
  std::string stopCause;
  std::string error;
};

// The conversion in progress, for the stop hook.
struct Conversion {
  ReferenceWriter* writer = nullptr;
  PageSink* sink = nullptr;
  FileSummary* summary = nullptr;
};

HtmlFrontEnd frontEnd;
Conversion* active = nullptr;
std::vector<ShownBox>* boxesOfCall = nullptr;
long dialogsShown = 0;  // dialogs (message boxes aside) since the last look

void RecordBox(const platform::MessageBoxRequest& box, void*) {
  if (boxesOfCall != nullptr) boxesOfCall->push_back({box.caption, box.text});
}

// During an import every dialog is the filter offering a record for
// selective import.
void CountDialog(const platform::DialogWindow& dialog) {
  if (!platform::IsMessageBox(dialog)) ++dialogsShown;
}

std::string SummaryJson(const FileSummary& s) {
  const auto number = [](const char* name, long value) {
    return std::string(",\"") + name + "\":" + std::to_string(value);
  };
  return "{\"name\":" + JsonUtf8(s.name) + ",\"filter\":" + JsonUtf8(s.filter) +
         ",\"chosenBy\":" + JsonUtf8(s.chosenBy) + number("references", s.delivered) +
         number("skipped", s.skipped) + number("truncated", s.truncated) + number("replaced", s.replaced) +
         number("declined", s.declined) + number("stopCode", s.stopCode) +
         ",\"stopCause\":" + JsonUtf8(s.stopCause) + ",\"error\":" + JsonUtf8(s.error) + "}";
}

// A filter's stop ends the process: the output so far is finished, so that
// what was delivered is complete and well formed, and the page is told.
void FinishAfterStop(int code) {
  if (active != nullptr) {
    active->writer->End();
    active->sink->Flush();
    active->summary->stopCode = code;
    active->summary->stopCause = StopCause(code);
    page_summary(SummaryJson(*active->summary).c_str());
  }
  page_stopped(code);
}

std::unique_ptr<FilterPlugin> LoadFilter(const std::string& name, std::string& error) {
  const std::string path = FindPlugin(name, error);
  if (path.empty()) {
    if (error.empty()) error = "cannot find the filter '" + name + "'";
    return nullptr;
  }
  auto plugin = FilterPlugin::Load(path, error);
  if (!plugin) error = "cannot load the filter " + path + ": " + error;
  return plugin;
}

// The filter chosen, else the bundled one whose patterns claim the name, else
// the one whose records the file's start holds. Each is a fresh load.
std::unique_ptr<FilterPlugin> ChooseFilter(const std::string& choice, const std::string& name,
                                           const InputFile& input, FileSummary& summary, std::string& error) {
  if (choice != "auto") {
    summary.chosenBy = "choice";
    return LoadFilter(choice, error);
  }
  for (const std::string& bundled : BundledFilters()) {
    auto plugin = LoadFilter(bundled, error);
    if (plugin && plugin->ClaimsFile(name)) {
      summary.chosenBy = "name";
      return plugin;
    }
  }
  error.clear();
  switch (MatchContent(input.Preview())) {
    case ContentMatch::Cas:
      summary.chosenBy = "content";
      return LoadFilter(CasFilter.Name, error);
    case ContentMatch::Isi:
      summary.chosenBy = "content";
      return LoadFilter(IsiFilter.Name, error);
    case ContentMatch::None:
      error = "cannot tell which filter reads " + name +
              ": no filter claims its name and its start holds no CAS or BIDS (ISI) record; choose the filter";
      return nullptr;
    case ContentMatch::Both:
      error = "cannot tell which filter reads " + name +
              ": its start holds both CAS and BIDS (ISI) records; choose the filter";
      return nullptr;
  }
  return nullptr;
}

void Import(FilterPlugin& plugin, InputFile& input, const char* iniPath, ReferenceWriter& writer,
            FileSummary& summary) {
  for (;;) {
    const std::uint64_t before = input.Position();
    std::vector<ShownBox> boxes;
    boxesOfCall = &boxes;
    dialogsShown = 0;
    const void* record = plugin.loadRef(HostWindow, &input.Record(), iniPath);
    boxesOfCall = nullptr;
    Reference ref = CopyRecord(record, plugin.SlotCount());
    ref.boxes = std::move(boxes);
    if (const char* caption = plugin.Known().TruncationCaption)
      for (const ShownBox& box : ref.boxes) summary.truncated += box.caption == caption;
    // Every record offered but the one delivered (if any) was declined.
    if (dialogsShown > 0) summary.declined += dialogsShown - (ref.status != LoadNone ? 1 : 0);
    writer.Write(ref);
    if (ref.status != LoadNone) ++summary.delivered;
    page_progress(static_cast<double>(input.SourcePosition()), static_cast<double>(input.Size()),
                  static_cast<int>(summary.delivered));
    if (ref.status == LoadMore) continue;
    if (!CarriesRecord(ref)) break;
    ++summary.skipped;
    if (input.Position() == before || input.AtKnownEnd()) break;
  }
  summary.replaced = input.Replaced();
}

// The conversion of one opened input, into the summary.
void Convert(InputFile& input, const std::string& filter, const std::string& format, const char* iniPath,
             FileSummary& summary) {
  std::string error;
  std::unique_ptr<FilterPlugin> plugin = ChooseFilter(filter, summary.name, input, summary, error);
  if (!plugin) {
    summary.error = error;
    return;
  }
  summary.filter = plugin->FormatName();
  PageSink sink;
  std::unique_ptr<ReferenceWriter> writer = MakeWriter(format, sink);
  if (!writer) {
    summary.error = "there is no output format " + format;
    return;
  }
  Conversion conversion{writer.get(), &sink, &summary};
  active = &conversion;
  writer->Begin();
  Import(*plugin, input, iniPath, *writer, summary);
  writer->End();
  active = nullptr;
  if (!input.Error().empty()) {
    summary.error = "reading " + summary.name + " failed: " + input.Error();
  } else if (summary.delivered == 0 && summary.declined == 0) {
    // Declining every record is the user's choice, not a file the filter cannot read.
    summary.error = summary.name + " holds no reference that the " + summary.filter +
                    " filter could read; check the file, or choose another filter";
  }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void refimport_start() {
  RegisterBuiltinFilters();
  frontEnd.onClosed = &CountDialog;
  platform::SetFrontEnd(&frontEnd);
  platform::SetMessageBoxObserver(&RecordBox, nullptr);
  platform::SetProcessEndHook(&FinishAfterStop);
}

// Converts the file at path (named name on the user's side) with the filter
// "auto", "cas" or "isi" into the format, reading it in the encoding ("auto"
// or a character set's name) with the line ends "auto" or "as-is"; the output
// goes to page_output, the summary to page_summary. Answers 0 when the file
// was read and references were delivered (or declined).
EMSCRIPTEN_KEEPALIVE int refimport_convert(const char* path, const char* name, const char* filter,
                                           const char* format, const char* encoding, const char* lineEnds,
                                           const char* iniPath) {
  FileSummary summary;
  summary.name = name;
  if (!KnownEncoding(encoding)) {
    summary.error = std::string("unknown character set: ") + encoding;
  } else {
    const InputSettings settings{std::string(lineEnds) == "as-is" ? LineEnds::AsIs : LineEnds::Auto, encoding};
    InputFile input(path, settings);
    if (!input.IsOpen()) {
      summary.error = "cannot open " + summary.name + ": " + input.Error();
    } else {
      Convert(input, filter, format, iniPath, summary);
    }
  }
  page_summary(SummaryJson(summary).c_str());
  return summary.error.empty() ? 0 : 1;
}

// Shows the options dialog of the filter "cas" or "isi"; answers 0 when the
// options were stored (or left as they were), 1 when storing them failed.
EMSCRIPTEN_KEEPALIVE int refimport_options(const char* filter, const char* iniPath) {
  std::string error;
  std::unique_ptr<FilterPlugin> plugin = LoadFilter(filter, error);
  if (!plugin) return 1;
  const unsigned failuresBefore = FileFailures();
  plugin->opts(HostWindow, iniPath);
  return FileFailures() == failuresBefore ? 0 : 1;
}

// The heap's failure injection, as the native tests use it: from the n-th
// request on every one fails (0: none fails).
EMSCRIPTEN_KEEPALIVE void refimport_fail_heap_from(int n) {
  if (n > 0) {
    platform::HeapFailFrom(static_cast<std::uint64_t>(n));
  } else {
    platform::HeapFailNever();
  }
}

}  // extern "C"
