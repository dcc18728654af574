// What refimport knows of the filters it comes with, in one place: each one's
// name, its plug-in's file, its format name, its record's slot count, what
// its slot 12 holds, and the texts of its own that the host reads.
#pragma once
#include <string>
#include <vector>

#include "reference.h"
#include "refrecord.h"

enum class Slot12Holds { TheEditors, TheDocumentType };

struct KnownFilter {
  const char* Name;               // for --filter; null for a plug-in given by its path
  const char* Library;            // the plug-in's file
  const char* FormatName;         // what its WHOAMI answers
  int SlotCount;                  // the text slots of its record
  Slot12Holds Slot12;
  const char* NoAuthor;           // the Authors text that stands for no author, or null
  const char* TruncationCaption;  // the caption of its box for a cut reference, or null
};

inline constexpr KnownFilter CasFilter = {"cas", "libcasfilter.so", "Chemical Abstracts format", CasSlotCount,
                                          Slot12Holds::TheEditors, "Unknown!", "Reference has been truncated!"};
inline constexpr KnownFilter IsiFilter = {"isi", "libisifilter.so", "BIDS (ISI) Download format", IsiSlotCount,
                                          Slot12Holds::TheDocumentType, nullptr, nullptr};
// A plug-in that is neither: its record is read as one of 12 slots, as the
// BIDS (ISI) filter's is.
inline constexpr KnownFilter OtherFilter = {nullptr, nullptr, nullptr, IsiSlotCount,
                                            Slot12Holds::TheDocumentType, nullptr, nullptr};

// The bundled filters, in the order refimport tries them.
inline constexpr const KnownFilter* BundledFilterList[] = {&CasFilter, &IsiFilter};

// The filter whose WHOAMI answers formatName; OtherFilter for none.
const KnownFilter& FilterOfFormat(const std::string& formatName);
// The filter a record comes from, by its slot count; OtherFilter for none.
const KnownFilter& FilterOfRecord(const Reference& ref);
