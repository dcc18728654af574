// bench_inputs cas|isi MEGABYTES FILE [SEED]
// bench_inputs cas|isi --small COUNT DIR [SEED]
//
// Writes one benchmark input of about MEGABYTES MiB, or COUNT one-record
// files into DIR, from the seeded generator (seed 1 unless given).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "inputgen.h"

int main(int argc, char** argv) {
  InputKind kind;
  const bool small = argc >= 5 && std::strcmp(argv[2], "--small") == 0;
  const int seedArg = small ? 5 : 4;
  if (argc < seedArg || argc > seedArg + 1 || !ParseInputKind(argv[1], kind)) {
    std::fprintf(stderr, "usage: bench_inputs cas|isi MEGABYTES FILE [SEED]\n"
                         "       bench_inputs cas|isi --small COUNT DIR [SEED]\n");
    return 2;
  }
  const std::uint64_t seed = argc > seedArg ? std::strtoull(argv[seedArg], nullptr, 10) : 1;
  const bool ok = small ? WriteSmallInputs(kind, std::atoi(argv[3]), seed, argv[4])
                        : WriteInput(kind, std::atof(argv[2]), seed, argv[3]);
  return ok ? 0 : 1;
}
