// Output formats. A writer receives every LOADREF outcome as it arrives and
// writes it at once; Begin and End frame the whole output of a run.
//
// Each format lives in a file of its own (raw_writer.cpp, ris_writer.cpp,
// bibtex_writer.cpp, csljson_writer.cpp, text_writer.cpp).
#pragma once
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reference.h"

// Where a writer's text goes. The sink checks every write; once one has
// failed it keeps nothing more, and its owner ends the run.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void Put(std::string_view text) = 0;
  // Room for size bytes of text, written there in place and then kept with
  // Keep(n), n <= size, before any other call: a writer that knows the most
  // it will write saves the copy Put makes.
  virtual char* Room(std::size_t size) {
    room_.resize(size);
    return room_.data();
  }
  virtual void Keep(std::size_t n) { Put(std::string_view(room_.data(), n)); }
  // True when the text goes to a terminal, where a person reads it.
  virtual bool Terminal() const { return false; }

 private:
  std::string room_;
};

// Keeps an entry written into out.Room after room for a head whose key was
// its stem (so that the key could be asked for once the body was written):
// head bytes at room, then size bytes of body, the key extra bytes longer
// than its stem. Within slack the body is moved on; beyond it the entry is
// put whole from copy (the room given back unused first). putHead(at)
// writes the head with the key at at and answers its end.
template <class PutHead>
void KeepWithKey(OutputSink& out, char* room, std::size_t head, std::size_t size, std::size_t extra,
                 std::size_t slack, PutHead putHead, std::string& copy) {
  char* const body = room + head;
  if (extra > slack) {
    copy.assign(head + extra + size, '\0');
    std::memcpy(putHead(copy.data()), body, size);
    out.Keep(0);
    out.Put(copy);
    return;
  }
  if (extra > 0) std::memmove(body + extra, body, size);
  putHead(room);
  out.Keep(head + extra + size);
}

// A sink that keeps the text in memory.
class StringSink : public OutputSink {
 public:
  void Put(std::string_view text) override { text_ += text; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

class ReferenceWriter {
 public:
  virtual ~ReferenceWriter() = default;
  virtual void Begin() {}
  virtual void Write(const Reference& ref) = 0;
  // The same outcome read from the filter's record while it is valid, ref
  // holding the call's status, kind and boxes. A writer that can write the
  // texts where they are saves their copy into ref, which the others make.
  virtual void WriteRecord(const RecordView& record, Reference& ref) {
    CopyRecord(record, ref);
    Write(ref);
  }
  virtual void End() {}
};

// One JSON line per call: status, kind, slots (bytes read as ISO-8859-1),
// boxes.
std::unique_ptr<ReferenceWriter> MakeRawWriter(OutputSink& out);
// The delivered references in UTF-8 as RIS, BibTeX (BibLaTeX-compatible),
// a CSL-JSON array, or a readable listing.
std::unique_ptr<ReferenceWriter> MakeRisWriter(OutputSink& out);
std::unique_ptr<ReferenceWriter> MakeBibtexWriter(OutputSink& out);
std::unique_ptr<ReferenceWriter> MakeCslJsonWriter(OutputSink& out);
std::unique_ptr<ReferenceWriter> MakeTextWriter(OutputSink& out);

// The names of the formats, and the writer for one of them (null for an
// unknown name).
const std::vector<std::string>& FormatNames();
std::unique_ptr<ReferenceWriter> MakeWriter(const std::string& format, OutputSink& out);
