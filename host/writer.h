// Output formats. A writer receives every LOADREF outcome as it arrives.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "reference.h"

class ReferenceWriter {
 public:
  virtual ~ReferenceWriter() = default;
  virtual void Begin() {}
  virtual void Write(const Reference& ref) = 0;
  virtual void End() {}
};

// One JSON line per call: status, kind, slots (bytes read as ISO-8859-1),
// boxes.
std::unique_ptr<ReferenceWriter> MakeRawWriter(std::FILE* out);

// JSON string literal of 8-bit text whose byte n stands for U+00nn.
std::string JsonLatin1(const std::string& bytes);
