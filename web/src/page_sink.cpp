/*
 * Gathers text and passes it on once a block reaches 1 MiB.
 */
#include "page_sink.h"

#include "page_imports.h"

void PageSink::Put(std::string_view text) {
  block_.append(text);
  if (block_.size() >= BlockSize) Flush();
}

void PageSink::Flush() {
  if (!block_.empty()) page_output(block_.data(), block_.size());
  block_.clear();
}
