// The entry points the page's worker calls: start-up, converting one file and
// showing a filter's options. A conversion runs as refimport imports one
// file: the filter chosen as refimport chooses it, freshly loaded, LOADREF
// called while it answers LoadMore, each outcome written as it arrives.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "builtin_filters.h"
#include "html_frontend.h"
#include "input.h"
#include "page_imports.h"
#include "page_output.h"
#include "platform/heap.h"
#include "platform/messagebox.h"
#include "platform/process.h"
#include "plugin.h"
#include "reference.h"
#include "writer.h"

namespace {

constexpr platform::WindowHandle HostWindow = 1;
constexpr const char* TruncatedCaption = "Reference has been truncated!";
// The CAS filter's selective-import dialog and the answers of its buttons.
constexpr const char* SelectDialogName = "SELECT";
constexpr int SelectNextAnswer = 7;
constexpr int SelectStopAnswer = 2;

struct FileSummary {
  std::string name;
  std::string filter;  // the filter's format name
  long delivered = 0;
  long skipped = 0;    // LoadNone for a record that was read
  long truncated = 0;  // calls that showed the truncation alert
  long declined = 0;   // references passed over with Next in the selective-import dialog
  bool stoppedByUser = false;
  int stopCode = -1;   // the filter's stop, or -1
  std::string error;
};

// The conversion in progress, for the stop hook.
struct Conversion {
  ReferenceWriter* writer = nullptr;
  std::FILE* out = nullptr;
  FileSummary* summary = nullptr;
};

HtmlFrontEnd frontEnd;
Conversion* active = nullptr;
std::vector<ShownBox>* boxesOfCall = nullptr;

void RecordBox(const platform::MessageBoxRequest& box, void*) {
  if (boxesOfCall != nullptr) boxesOfCall->push_back({box.caption, box.text});
}

void CountChoice(const platform::DialogWindow& dialog) {
  if (active == nullptr || dialog.Template().name == nullptr ||
      std::string(dialog.Template().name) != SelectDialogName)
    return;
  if (dialog.Result() == SelectNextAnswer) ++active->summary->declined;
  if (dialog.Result() == SelectStopAnswer) active->summary->stoppedByUser = true;
}

std::string SummaryJson(const FileSummary& s) {
  return "{\"name\":" + JsonUtf8(s.name) + ",\"filter\":" + JsonUtf8(s.filter) +
         ",\"references\":" + std::to_string(s.delivered) + ",\"skipped\":" + std::to_string(s.skipped) +
         ",\"truncated\":" + std::to_string(s.truncated) + ",\"declined\":" + std::to_string(s.declined) +
         ",\"stoppedByUser\":" + (s.stoppedByUser ? "true" : "false") +
         ",\"stopCode\":" + std::to_string(s.stopCode) + ",\"error\":" + JsonUtf8(s.error) + "}";
}

// A filter's stop ends the process: the output so far is finished, so that
// what was delivered is complete and well formed, and the page is told.
void FinishAfterStop(int code) {
  if (active != nullptr) {
    active->writer->End();
    std::fflush(active->out);
    active->summary->stopCode = code;
    page_summary(SummaryJson(*active->summary).c_str());
  }
  page_stopped(code);
}

std::unique_ptr<FilterPlugin> LoadFilter(const std::string& name, std::string& error) {
  const std::string path = FindPlugin(name);
  if (path.empty()) {
    error = "cannot find the filter '" + name + "'";
    return nullptr;
  }
  auto plugin = FilterPlugin::Load(path, error);
  if (!plugin) error = "cannot load the filter " + path + ": " + error;
  return plugin;
}

// The filter named, or the bundled one whose file patterns claim the name.
std::unique_ptr<FilterPlugin> ChooseFilter(const std::string& choice, const std::string& name,
                                           std::string& error) {
  if (choice != "auto") return LoadFilter(choice, error);
  for (const std::string& bundled : BundledFilters()) {
    auto plugin = LoadFilter(bundled, error);
    if (plugin && plugin->ClaimsFile(name)) return plugin;
  }
  error = "cannot tell which filter reads " + name + " from its name; choose the filter";
  return nullptr;
}

// A LoadNone that still carries a record: the filter read one and did not
// deliver it. An empty one ends the input (its end, or Stop in a dialog).
bool CarriesRecord(const Reference& ref) {
  return ref.status == 2 && !ref.slots.empty() && ref.Slot(1) && !ref.Slot(1)->empty();
}

void Import(FilterPlugin& plugin, InputFile& input, const char* iniPath, ReferenceWriter& writer,
            FileSummary& summary) {
  for (;;) {
    const std::uint64_t before = input.Position();
    std::vector<ShownBox> boxes;
    boxesOfCall = &boxes;
    const void* record = plugin.loadRef(HostWindow, &input.Record(), iniPath);
    boxesOfCall = nullptr;
    Reference ref = CopyRecord(record, plugin.SlotCount());
    ref.boxes = std::move(boxes);
    for (const ShownBox& box : ref.boxes) summary.truncated += box.caption == TruncatedCaption;
    writer.Write(ref);
    if (ref.status != 2) ++summary.delivered;
    page_progress(static_cast<double>(input.Position()), static_cast<double>(input.Size()),
                  static_cast<int>(summary.delivered));
    if (ref.status == 0) continue;
    if (!CarriesRecord(ref)) break;
    ++summary.skipped;
    if (input.Position() == before || input.AtKnownEnd()) break;
  }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void refimport_start() {
  RegisterBuiltinFilters();
  frontEnd.onClosed = &CountChoice;
  platform::SetFrontEnd(&frontEnd);
  platform::SetMessageBoxObserver(&RecordBox, nullptr);
  platform::SetProcessEndHook(&FinishAfterStop);
}

// Converts the file at path (named name on the user's side) with the filter
// "auto", "cas" or "isi" into the format; the output goes to page_output, the
// summary to page_summary. Answers 0 when references were delivered.
EMSCRIPTEN_KEEPALIVE int refimport_convert(const char* path, const char* name, const char* filter,
                                           const char* format, const char* iniPath) {
  FileSummary summary;
  summary.name = name;
  std::string error;
  std::unique_ptr<FilterPlugin> plugin = ChooseFilter(filter, name, error);
  std::FILE* out = plugin ? OpenPageOutput() : nullptr;
  std::unique_ptr<ReferenceWriter> writer = out != nullptr ? MakeWriter(format, out) : nullptr;
  if (!writer) {
    summary.error = !error.empty() ? error : "cannot write the format " + std::string(format);
    page_summary(SummaryJson(summary).c_str());
    if (out != nullptr) std::fclose(out);
    return 1;
  }
  summary.filter = plugin->FormatName();
  InputFile input(path);
  Conversion conversion{writer.get(), out, &summary};
  active = &conversion;
  writer->Begin();
  if (!input.IsOpen()) {
    summary.error = "cannot open " + summary.name + ": " + input.Error();
  } else {
    Import(*plugin, input, iniPath, *writer, summary);
    if (!input.Error().empty()) summary.error = "reading " + summary.name + " failed: " + input.Error();
  }
  writer->End();
  active = nullptr;
  std::fclose(out);
  if (summary.error.empty() && summary.delivered == 0)
    summary.error = summary.name + " holds no reference that the " + summary.filter +
                    " filter could read; check the file, or choose another filter";
  page_summary(SummaryJson(summary).c_str());
  return summary.error.empty() ? 0 : 1;
}

// Shows the options dialog of the filter "cas" or "isi".
EMSCRIPTEN_KEEPALIVE int refimport_options(const char* filter, const char* iniPath) {
  std::string error;
  std::unique_ptr<FilterPlugin> plugin = LoadFilter(filter, error);
  if (!plugin) return 1;
  plugin->opts(HostWindow, iniPath);
  return 0;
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
