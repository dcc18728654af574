// An input file opened as the text stream the filters read: the file is read
// in blocks into the record's buffer by the host's own transfer routine.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "textrecord.h"

class InputFile {
 public:
  static constexpr std::uint16_t BlockSize = 32768;
  // The code the transfer routine answers when the file cannot be read.
  static constexpr std::uint16_t ReadFailure = 100;

  // "-" is standard input. Check IsOpen() and Error() afterwards.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }
  TextRecord& Record() { return record_; }
  std::uint64_t BytesRead() const { return bytesRead_; }
  // The file's size, or 0 when it has none (a pipe).
  std::uint64_t Size() const { return size_; }
  // Bytes the filter has consumed: read from the file and taken from the
  // buffer.
  std::uint64_t Position() const { return bytesRead_ - (record_.DataEnd - std::min(record_.ReadPos, record_.DataEnd)); }
  // True when a file of known size has been consumed to its end.
  bool AtKnownEnd() const { return size_ > 0 && Position() >= size_; }

 private:
  static std::uint16_t Transfer(TextRecord* record);
  std::uint16_t Refill();

  std::string path_;
  std::string error_;
  int fd_ = -1;
  bool ownsFd_ = false;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t size_ = 0;
  std::vector<char> buffer_;
  TextRecord record_{};
};
