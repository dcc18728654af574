// A seeded generator of benchmark inputs: CAS STN transcripts and BIDS (ISI)
// downloads with references of realistic shape, the same bytes for the same
// seed on every machine.
#pragma once
#include <cstdint>
#include <string>

enum class InputKind { Cas, Isi };

// "cas" or "isi"; false for anything else.
bool ParseInputKind(const std::string& name, InputKind& kind);
const char* KindName(InputKind kind);
// The file ending that makes refimport choose the kind's filter.
const char* KindEnding(InputKind kind);

// Writes a download of whole records, at least megabytes MiB long (and a
// record more at most), to path. False, with a message on stderr, when the
// file cannot be written.
bool WriteInput(InputKind kind, double megabytes, std::uint64_t seed, const std::string& path);

// Writes count small downloads of one record each into dir, named
// 00001.ENDING and so on. False when a file cannot be written.
bool WriteSmallInputs(InputKind kind, int count, std::uint64_t seed, const std::string& dir);
