// filter_bench [--megabytes N] [--filter cas|isi]... [--host]
//
// Generates a download of about N MB per filter (CR LF lines, accented names,
// multi-line fields), imports it through the plug-in exactly as refimport
// does, and reports MB/s, records/s and the peak resident memory. Each run is
// a child process of its own, at a tenth of the size and at the full size, so
// that the two peaks show whether memory grows with the file. With --host,
// refimport itself converts the same files to every output format.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "input.h"
#include "plugin.h"
#include "reference.h"

namespace {

std::string IsiRecord(long n) {
  return "Record " + std::to_string(n) + " of many\r\n"
         "----------------------------------------------------------------------\r\n"
         "TI  EFFECTS OF TEMPERATURE ON THE ADSORPTION OF WATER IN ZEOLITE NAX\r\n"
         "    STUDIED BY NEUTRON-DIFFRACTION, PART " + std::to_string(n) + "\r\n"
         "AU  M\xDCLLER, HJ;GARC\xCD" "A-L\xD3PEZ, F;O'BRIEN, P;SMITH, JA\r\n"
         "NA  UNIV MUNICH, INST PHYS CHEM, D-80333 MUNICH, GERMANY\r\n"
         "JN  JOURNAL OF PHYSICAL CHEMISTRY\r\n"
         "PY  1994\r\nVO  98\r\nNO  12\r\nPG  3205-3211\r\nDT  ARTICLE\r\n"
         "KP  ZEOLITES, WATER ADSORPTION, NEUTRON-DIFFRACTION, CRYSTAL STRUCTURE\r\n"
         "\r\n";
}

std::string CasRecord(long n) {
  return "L1   ANSWER " + std::to_string(n) + " OF MANY  COPYRIGHT 1996 ACS\r\n"
         "AN   124:" + std::to_string(100000 + n % 900000) + " CA\r\n"
         "TI   Adsorption of water in zeolite NaX studied by neutron\r\n"
         "     diffraction at low temperature\r\n"
         "AU   M\xFCller, H. J.; Garc\xED" "a-L\xF3pez, F.; O'Brien, P.\r\n"
         "CS   Inst. Phys. Chem., Univ. Munich, Munich, D-80333, Germany\r\n"
         "SO   J. Phys. Chem., 98(12), 3205-11\r\n"
         "DT   Journal\r\n"
         "LA   English\r\n"
         "AB   The adsorption of water in zeolite NaX was studied by neutron\r\n"
         "     diffraction between 10 and 300 K. The water molecules occupy two\r\n"
         "     sites in the supercage; their occupancy changes with temperature.\r\n"
         "KW   zeolite NaX; water adsorption; neutron diffraction\r\n";
}

std::string Generate(const std::string& filter, long megabytes) {
  const std::string path = "/tmp/filter-bench-" + filter + "-" + std::to_string(megabytes) + ".txt";
  std::ifstream existing(path, std::ios::binary | std::ios::ate);
  const long long wanted = megabytes * 1024LL * 1024LL;
  if (existing && existing.tellg() >= wanted) return path;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  long long written = 0;
  for (long n = 1; written < wanted; ++n) {
    const std::string record = filter == "isi" ? IsiRecord(n) : CasRecord(n);
    out << record;
    written += static_cast<long long>(record.size());
  }
  return path;
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Imports the file in this process and prints one line.
int Measure(const std::string& filter, const std::string& path) {
  std::string error;
  auto plugin = FilterPlugin::Load(FindPlugin(filter), error);
  if (!plugin) {
    std::fprintf(stderr, "filter_bench: %s\n", error.c_str());
    return 1;
  }
  const std::string ini = "/tmp/filter-bench.ini";
  std::ofstream(ini, std::ios::trunc) << "";
  InputFile input(path);
  long records = 0;
  std::size_t textBytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const void* record = plugin->loadRef(1, &input.Record(), ini.c_str());
    const Reference ref = CopyRecord(record, plugin->SlotCount());
    for (const auto& slot : ref.slots) textBytes += slot ? slot->size() : 0;
    if (ref.status != 2) ++records;
    if (ref.status != 0) break;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double megabytes = static_cast<double>(input.BytesRead()) / (1024.0 * 1024.0);
  std::printf("%-4s %7.1f MB  %9ld records  %7.2f s  %8.1f MB/s  %10.0f records/s  peak RSS %6.1f MB\n",
              filter.c_str(), megabytes, records, seconds, megabytes / seconds,
              static_cast<double>(records) / seconds, static_cast<double>(PeakRssKb()) / 1024.0);
  std::fflush(stdout);
  return textBytes > 0 ? 0 : 1;
}

int MeasureInChild(const std::string& filter, const std::string& path) {
  const pid_t child = fork();
  if (child == 0) _exit(Measure(filter, path));
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// refimport beside this program converting the file to the format, its
// output thrown away; prints the time and the child's peak memory.
int MeasureHost(const std::string& filter, const std::string& path, const std::string& format) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = '\0';
  std::string program(self);
  program = program.substr(0, program.rfind('/')) + "/refimport";
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execl(program.c_str(), "refimport", "-q", "--settings", "/tmp/filter-bench.ini", "--filter", filter.c_str(),
          "--format", format.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  struct stat info {};
  stat(path.c_str(), &info);
  const double megabytes = static_cast<double>(info.st_size) / (1024.0 * 1024.0);
  std::printf("refimport %-4s %-8s %7.1f MB  %7.2f s  %8.1f MB/s  peak RSS %6.1f MB\n", filter.c_str(),
              format.c_str(), megabytes, seconds, megabytes / seconds,
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::fflush(stdout);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  long megabytes = 100;
  bool host = false;
  std::vector<std::string> filters;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--megabytes") == 0 && i + 1 < argc) megabytes = std::atol(argv[++i]);
    else if (std::strcmp(argv[i], "--filter") == 0 && i + 1 < argc) filters.push_back(argv[++i]);
    else if (std::strcmp(argv[i], "--host") == 0) host = true;
  }
  if (filters.empty()) filters = {"isi", "cas"};
  int status = 0;
  for (const std::string& filter : filters) {
    for (long size : {std::max(1L, megabytes / 10), megabytes})
      status |= MeasureInChild(filter, Generate(filter, size));
    if (!host) continue;
    for (const char* format : {"raw", "text", "ris", "bibtex", "csl-json"})
      for (long size : {std::max(1L, megabytes / 10), megabytes})
        status |= MeasureHost(filter, Generate(filter, size), format);
  }
  return status;
}
