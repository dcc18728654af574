// bench_run: the benchmark table. For each kind and size it generates the
// input (once; kept in the work folder), then runs line_floor and each
// measured program on it in turn, several times, each as a child process
// whose wall time and peak resident memory (wait4) are taken. A figure is
// the median of the program's time divided by the floor's time of the run
// just before it, so that the machine's drift hits both alike. Last, the
// per-file cost of refimport over many one-record files, CAS against ISI.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "inputgen.h"

namespace {

// Bumped whenever the generator's output changes, so old inputs are remade.
constexpr int GeneratorVersion = 1;

struct Settings {
  std::vector<double> sizes = {1, 10, 100};
  std::vector<InputKind> kinds = {InputKind::Cas, InputKind::Isi};
  std::vector<std::string> formats = {"raw", "ris", "bibtex", "csl-json", "text"};
  int runs = 5;
  int smallFiles = 5000;
  std::uint64_t seed = 1;
  std::string dir = "/tmp/refimport-bench";
  std::vector<std::string> bins;  // this program's folder first, then --against folders
};

struct Outcome {
  double seconds = 0;
  double cpuSeconds = 0;  // user + system time of the child
  long peakKb = 0;
  bool ok = false;
};

std::string OwnDir() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  self[n] = '\0';
  const std::string path(self);
  return path.substr(0, path.rfind('/'));
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Runs the program with its output thrown away.
Outcome Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  Outcome outcome;
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return outcome;
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  outcome.peakKb = usage.ru_maxrss;
  outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!outcome.ok) std::fprintf(stderr, "bench_run: %s failed\n", args[0].c_str());
  return outcome;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string SizeName(double megabytes) {
  char text[32];
  std::snprintf(text, sizeof text, megabytes >= 1000 ? "%.0f GB" : "%g MB",
                megabytes >= 1000 ? megabytes / 1000 : megabytes);
  return text;
}

std::string InputPath(const Settings& s, InputKind kind, double megabytes) {
  char name[128];
  std::snprintf(name, sizeof name, "/%s-%gMB-seed%llu-v%d.%s", KindName(kind), megabytes,
                static_cast<unsigned long long>(s.seed), GeneratorVersion, KindEnding(kind));
  return s.dir + name;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// One measured program: refimport in a format, or the plug-in alone.
struct Subject {
  std::string label;
  std::string bin;
  std::string format;  // empty: filter_bench
};

std::vector<std::string> Command(const Subject& subject, const Settings& s, InputKind kind, const std::string& file) {
  if (subject.format.empty())
    return {subject.bin + "/filter_bench", "--input", file, "--filter", KindName(kind)};
  return {subject.bin + "/refimport", "-q", "--settings", s.dir + "/bench.ini", "--filter", KindName(kind),
          "--format", subject.format, file};
}

std::vector<Subject> Subjects(const Settings& s) {
  std::vector<Subject> subjects;
  for (std::size_t b = 0; b < s.bins.size(); ++b) {
    const std::string suffix = b == 0 ? "" : " @ " + s.bins[b];
    for (const std::string& format : s.formats) subjects.push_back({"`--format " + format + "`" + suffix, s.bins[b], format});
    subjects.push_back({"plug-in alone" + suffix, s.bins[b], ""});
  }
  return subjects;
}

std::string Cell(double ratio, long peakKb) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f\xC3\x97 \xC2\xB7 %.1f MB", ratio, static_cast<double>(peakKb) / 1024.0);
  return text;
}

// The column of one input: the floor's speed, then each subject.
std::vector<std::string> MeasureInput(const Settings& s, InputKind kind, double megabytes) {
  const std::string file = InputPath(s, kind, megabytes);
  if (!Exists(file)) {
    std::fprintf(stderr, "bench_run: generating %s\n", file.c_str());
    if (!WriteInput(kind, megabytes, s.seed, file)) return {};
  }
  struct stat info {};
  stat(file.c_str(), &info);
  const std::vector<std::string> floor = {s.bins[0] + "/line_floor", file};
  Run(floor);  // into the page cache
  const std::vector<Subject> subjects = Subjects(s);
  std::vector<std::vector<double>> ratios(subjects.size());
  std::vector<long> peaks(subjects.size(), 0);
  std::vector<double> floorTimes;
  long floorPeak = 0;
  const int runs = megabytes >= 1000 ? std::max(1, s.runs / 2) : s.runs;
  for (int r = 0; r < runs; ++r) {
    std::fprintf(stderr, "bench_run: %s %s, run %d of %d\n", KindName(kind), SizeName(megabytes).c_str(), r + 1, runs);
    for (std::size_t i = 0; i < subjects.size(); ++i) {
      const Outcome base = Run(floor);
      const Outcome measured = Run(Command(subjects[i], s, kind, file));
      if (!base.ok || !measured.ok) return {};
      floorTimes.push_back(base.seconds);
      floorPeak = std::max(floorPeak, base.peakKb);
      ratios[i].push_back(measured.seconds / base.seconds);
      peaks[i] = std::max(peaks[i], measured.peakKb);
    }
  }
  char speed[64];
  std::snprintf(speed, sizeof speed, "%.0f MB/s \xC2\xB7 %.1f MB",
                static_cast<double>(info.st_size) / (1024.0 * 1024.0) / Median(floorTimes),
                static_cast<double>(floorPeak) / 1024.0);
  std::vector<std::string> column = {speed};
  for (std::size_t i = 0; i < subjects.size(); ++i) column.push_back(Cell(Median(ratios[i]), peaks[i]));
  return column;
}

bool PrintKindTable(const Settings& s, InputKind kind) {
  std::vector<std::vector<std::string>> columns;
  for (double size : s.sizes) {
    columns.push_back(MeasureInput(s, kind, size));
    if (columns.back().empty()) return false;
  }
  std::printf("\n%s, as multiples of the floor's time \xC2\xB7 peak resident memory:\n\n|  |",
              kind == InputKind::Cas ? "CAS (STN transcript)" : "BIDS (ISI)");
  for (double size : s.sizes) std::printf(" %s |", SizeName(size).c_str());
  std::printf("\n|---|");
  for (std::size_t i = 0; i < s.sizes.size(); ++i) std::printf("---:|");
  std::vector<std::string> labels = {"floor (`line_floor`)"};
  for (const Subject& subject : Subjects(s)) labels.push_back(subject.label);
  for (std::size_t row = 0; row < labels.size(); ++row) {
    std::printf("\n| %s |", labels[row].c_str());
    for (const auto& column : columns) std::printf(" %s |", column[row].c_str());
  }
  std::printf("\n");
  std::fflush(stdout);
  return true;
}

// The one-record files of a kind, made when missing.
std::vector<std::string> SmallFiles(const Settings& s, InputKind kind) {
  const std::string dir = s.dir + "/small-" + KindName(kind) + "-v" + std::to_string(GeneratorVersion);
  std::vector<std::string> files;
  for (int i = 1; i <= s.smallFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/%05d.%s", i, KindEnding(kind));
    files.push_back(dir + name);
  }
  if (!Exists(files.back()) && !WriteSmallInputs(kind, s.smallFiles, s.seed, dir)) files.clear();
  return files;
}

// refimport over the files in one run, the filter chosen by their names.
Outcome RunRaw(const Settings& s, const std::string& bin, std::vector<std::string>::const_iterator first,
               std::vector<std::string>::const_iterator last) {
  std::vector<std::string> args = {bin + "/refimport", "-q", "--settings", s.dir + "/bench.ini", "--format", "raw"};
  args.insert(args.end(), first, last);
  return Run(args);
}

// All the small files in one run, less a run over one of them, per file: the
// start-up of each file's fresh plug-in and its one record. Both the wall time
// and the processor time are given; the processor time moves far less with the
// machine's other work. Each ratio is the median of each round's CAS figure over
// the ISI figure measured right after it.
bool PrintStartupTable(const Settings& s) {
  const std::vector<std::string> lists[2] = {SmallFiles(s, InputKind::Cas), SmallFiles(s, InputKind::Isi)};
  if (lists[0].empty() || lists[1].empty()) return false;
  std::printf("\nPer-file cost over %d one-record files in one run (ms per file):\n\n"
              "| | CAS | ISI | CAS / ISI |\n|---|---:|---:|---:|\n",
              s.smallFiles);
  for (const std::string& bin : s.bins) {
    std::vector<double> wall[2], cpu[2], wallRatios, cpuRatios;
    for (int r = 0; r < std::max(3, s.runs); ++r) {
      for (int k = 0; k < 2; ++k) {
        const Outcome one = RunRaw(s, bin, lists[k].begin(), lists[k].begin() + 1);
        const Outcome all = RunRaw(s, bin, lists[k].begin(), lists[k].end());
        if (!one.ok || !all.ok) return false;
        wall[k].push_back((all.seconds - one.seconds) / (s.smallFiles - 1) * 1000.0);
        cpu[k].push_back((all.cpuSeconds - one.cpuSeconds) / (s.smallFiles - 1) * 1000.0);
      }
      wallRatios.push_back(wall[0].back() / wall[1].back());
      cpuRatios.push_back(cpu[0].back() / cpu[1].back());
    }
    const std::string label = bin == s.bins[0] ? "refimport" : "refimport @ " + bin;
    std::printf("| %s, wall time | %.3f | %.3f | %.2f\xC3\x97 |\n", label.c_str(), Median(wall[0]), Median(wall[1]),
                Median(wallRatios));
    std::printf("| %s, processor time | %.3f | %.3f | %.2f\xC3\x97 |\n", label.c_str(), Median(cpu[0]),
                Median(cpu[1]), Median(cpuRatios));
  }
  return true;
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    if (comma > start) items.push_back(text.substr(start, comma - start));
  if (start < text.size()) items.push_back(text.substr(start));
  return items;  // "" is the empty list: --kinds "" measures only the small files
}

bool ParseArgs(int argc, char** argv, Settings& s) {
  s.bins = {OwnDir()};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--sizes" && hasValue) {
      s.sizes.clear();
      for (const std::string& item : SplitList(argv[++i])) s.sizes.push_back(std::atof(item.c_str()));
    } else if (arg == "--kinds" && hasValue) {
      s.kinds.clear();
      for (const std::string& item : SplitList(argv[++i])) {
        InputKind kind;
        if (!ParseInputKind(item, kind)) return false;
        s.kinds.push_back(kind);
      }
    } else if (arg == "--formats" && hasValue) {
      s.formats = SplitList(argv[++i]);
    } else if (arg == "--runs" && hasValue) {
      s.runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--small-files" && hasValue) {
      s.smallFiles = std::atoi(argv[++i]);
    } else if (arg == "--seed" && hasValue) {
      s.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--dir" && hasValue) {
      s.dir = argv[++i];
    } else if (arg == "--against" && hasValue) {
      s.bins.push_back(argv[++i]);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
  if (help || !ParseArgs(argc, argv, s)) {
    std::fprintf(help ? stdout : stderr,
                 "usage: bench_run [--sizes 1,10,100,1000] [--kinds cas,isi] [--formats raw,ris,...] [--runs N]\n"
                 "                 [--small-files N (0: none)] [--seed N] [--dir DIR] [--against OTHER_BIN_DIR]...\n");
    return help ? 0 : 2;
  }
  mkdir(s.dir.c_str(), 0777);
  std::ofstream(s.dir + "/bench.ini", std::ios::trunc) << "";
  std::printf("refimport benchmark: seed %llu, %d runs (half at 1 GB), median of each run's time over the floor's\n",
              static_cast<unsigned long long>(s.seed), s.runs);
  for (InputKind kind : s.kinds)
    if (!PrintKindTable(s, kind)) return 1;
  if (s.smallFiles > 1 && !PrintStartupTable(s)) return 1;
  return 0;
}
