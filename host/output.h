// Where the references go: standard output; a regular file, replaced as a
// whole when the run ends and left as it was otherwise; or a terminal, pipe
// or device, written directly as a shell redirection would. Every write is
// checked: the first failure keeps the rest from being written, and Error()
// names the output and the system's reason.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/replace.h"
#include "writer.h"

// The points at which the output meets the system. A test installs a hook
// that answers an error number to make that point fail (0 lets it run) or
// ends the process there; without one nothing fails on purpose.
enum class OutputOp {
  Create,  // making the replacement of a file
  Write,   // writing a block (a failure stores part of it first)
  Commit,  // putting the complete replacement in the file's place
  Close,   // closing a directly written output, standard output included
};
using OutputFaultHook = int (*)(OutputOp op);
// Installs the hook (null: none); answers the previous one.
OutputFaultHook SetOutputFaultHook(OutputFaultHook hook) noexcept;

class Output : public OutputSink {
 public:
  Output() = default;
  ~Output() override;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // "" or "-" is standard output. Answers false and sets error when the
  // output cannot be made.
  bool Open(const std::string& path, std::string& error);
  void Put(std::string_view text) override;
  char* Room(std::size_t size) override;
  void Keep(std::size_t n) override;
  bool Terminal() const override;

  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  // True when the output is a file that is replaced at the end.
  bool ToFile() const { return replacing_; }
  const std::string& Path() const { return path_; }

  // Writes what is pending and puts a replaced file in place (or closes a
  // directly written one); answers false and sets error when that fails,
  // and a replaced file then stays as it was.
  bool Commit(std::string& error);
  // Drops the replacement; the file named stays as it was.
  void Discard();

 private:
  bool OpenDirect(std::string& error);
  void Flush();
  // Ends all writing with a message of the reason.
  void Fail(int errorNumber);

  std::string path_;
  std::string name_ = "standard output";  // for messages
  // The text not yet written: used_ bytes of capacity_, allocated once
  // (and again only for a text larger than it).
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::string error_;
  int fd_ = -1;             // a directly written output
  bool ownsFd_ = false;
  bool interactive_ = false;  // a terminal: written as it comes
  bool replacing_ = false;
  bool existed_ = false;
  platform::FileReplacement replacement_;
};

// The first input that is the same file as the output (same device and
// inode; "-" is standard input, and an output of "" or "-" is standard
// output). Only regular files count; empty when there is none.
std::string InputThatIsOutput(const std::string& output, const std::vector<std::string>& inputs);

// Has standard output checked when the process exits, as GNU tools do: a
// write that failed or a close that fails ends the process with status 1
// and a message (a closed pipe too, where SIGPIPE is ignored).
void CheckStandardOutputAtExit();
