// Where the writers' text goes in the page: to page_output in blocks, never
// collected whole in the program's memory.
#pragma once
#include <string>
#include <string_view>

#include "writer.h"

class PageSink : public OutputSink {
 public:
  static constexpr std::size_t BlockSize = 1 << 20;

  ~PageSink() override { Flush(); }
  void Put(std::string_view text) override;
  // Hands what is kept to the page.
  void Flush();

 private:
  std::string block_;
};
