/*
 * Linear lookups over the bundled filters, returning references to constants that live as long as
 * the program.
 */
#include "known_filters.h"

const KnownFilter& FilterOfFormat(const std::string& formatName) {
  for (const KnownFilter* filter : BundledFilterList)
    if (formatName == filter->FormatName) return *filter;
  return OtherFilter;
}

const KnownFilter& FilterOfRecord(const Reference& ref) {
  // The first match wins, so filters sharing a slot count cannot be told apart here.
  for (const KnownFilter* filter : BundledFilterList)
    if (ref.slots.size() == static_cast<std::size_t>(filter->SlotCount)) return *filter;
  return OtherFilter;
}
