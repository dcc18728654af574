// filter_bench --input FILE [--filter cas|isi]
//
// The plug-in alone: imports the file through the filter exactly as refimport
// reads it (the host's input routine, LOADREF until the last record), but
// only measures each returned slot instead of writing it anywhere. Prints MB/s,
// records/s and the peak resident memory. Without --filter, the filter whose
// file patterns claim the file's name is used.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "input.h"
#include "plugin.h"
#include "refrecord.h"

namespace {

std::unique_ptr<FilterPlugin> LoadFor(const std::string& filter, const std::string& file, std::string& error) {
  if (!filter.empty()) return FilterPlugin::Load(FindPlugin(filter), error);
  for (const std::string& name : BundledFilters()) {
    auto plugin = FilterPlugin::Load(FindPlugin(name), error);
    if (plugin && plugin->ClaimsFile(file)) return plugin;
  }
  error = "no filter claims " + file + "; give --filter";
  return nullptr;
}

// The lengths of the record's texts: after the status and kind bytes come the
// slot addresses.
std::size_t SlotBytes(const void* record, int slotCount) {
  const auto* bytes = static_cast<const unsigned char*>(record);
  std::size_t total = 0;
  for (int k = 0; k < slotCount; ++k) {
    const char* text = nullptr;
    std::memcpy(&text, bytes + 2 + k * sizeof text, sizeof text);
    if (text != nullptr) total += std::strlen(text);
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file;
  std::string filter;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--input") == 0 && i + 1 < argc) file = argv[++i];
    else if (std::strcmp(argv[i], "--filter") == 0 && i + 1 < argc) filter = argv[++i];
  }
  if (file.empty()) {
    std::fprintf(stderr, "usage: filter_bench --input FILE [--filter cas|isi]\n");
    return 2;
  }
  std::string error;
  auto plugin = LoadFor(filter, file, error);
  if (!plugin) {
    std::fprintf(stderr, "filter_bench: %s\n", error.c_str());
    return 1;
  }
  const std::string ini = "/tmp/filter-bench-" + std::to_string(getpid()) + ".ini";
  std::ofstream(ini, std::ios::trunc) << "";
  InputFile input(file);
  if (!input.IsOpen()) {
    std::fprintf(stderr, "filter_bench: cannot open %s: %s\n", file.c_str(), input.Error().c_str());
    return 1;
  }
  const int slots = plugin->SlotCount();
  long records = 0;
  std::size_t textBytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const auto* record = static_cast<const unsigned char*>(plugin->loadRef(1, &input.Record(), ini.c_str()));
    textBytes += SlotBytes(record, slots);
    const unsigned status = record[0];
    if (status != LoadNone) ++records;
    if (status != LoadMore) break;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::remove(ini.c_str());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double megabytes = static_cast<double>(input.BytesRead()) / (1024.0 * 1024.0);
  std::printf("%s: %.1f MB, %ld records, %.1f MB of text, %.3f s, %.1f MB/s, peak RSS %.1f MB\n",
              plugin->FormatName().c_str(), megabytes, records, static_cast<double>(textBytes) / (1024.0 * 1024.0),
              seconds, megabytes / seconds, static_cast<double>(usage.ru_maxrss) / 1024.0);
  return textBytes > 0 ? 0 : 1;
}
