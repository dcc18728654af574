// An input file opened as the text stream the filters read: the host's own
// transfer routine reads the file in blocks, converts each to the text the
// filters know (Transcoder) and refills the record's buffer from it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "textrecord.h"
#include "transcode.h"

class InputFile {
 public:
  static constexpr std::uint16_t BlockSize = 65024;
  // How much of the file's start decides its character set and, for a file
  // whose name no filter claims, its filter.
  static constexpr std::size_t PreviewSize = 65536;
  // The code the transfer routine answers when the file cannot be read.
  static constexpr std::uint16_t ReadFailure = 100;

  // "-" is standard input. Check IsOpen() and Error() afterwards. The file is
  // read and the record refilled in blocks of blockSize bytes.
  explicit InputFile(const std::string& path, const InputSettings& settings = {},
                     std::uint16_t blockSize = BlockSize);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }
  TextRecord& Record() { return record_; }
  // The character set the file is read in (--encoding auto resolved).
  const std::string& Encoding() const { return encoding_; }
  // The file's first PreviewSize bytes as the filter will read them; reads
  // nothing more.
  std::string Preview() const;
  std::uint64_t BytesRead() const { return bytesRead_; }
  // The file's size, or 0 when it has none (a pipe).
  std::uint64_t Size() const { return size_; }
  // Bytes of the file converted so far, for showing progress against Size().
  std::uint64_t SourcePosition() const { return converted_; }
  // Bytes the filter has consumed of the text it reads: handed to the buffer
  // and taken from it.
  std::uint64_t Position() const { return delivered_ - (record_.DataEnd - std::min(record_.ReadPos, record_.DataEnd)); }
  // True when a file of known size has been consumed to its end.
  bool AtKnownEnd() const;
  // Characters that Windows-1252 lacks, replaced so far.
  long Replaced() const { return transcoder_ ? transcoder_->Replaced() : 0; }

 private:
  static std::uint16_t Transfer(TextRecord* record);
  std::uint16_t Refill();
  // Reads into the buffer what read(2) gives; -1 on a failure.
  long ReadSome(char* into, std::size_t size);
  void ReadPreview();
  std::string_view Start() const { return {start_.get(), startSize_}; }
  // The next block of the file: the kept start first, then the rest; 0 at the
  // end, -1 on a failure.
  long NextBlock(const char*& data);
  std::uint16_t Deliver();

  std::string path_;
  std::string error_;
  int fd_ = -1;
  bool ownsFd_ = false;
  std::uint16_t blockSize_;
  LineEnds lineEnds_;
  std::string encoding_;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t size_ = 0;
  std::uint64_t converted_ = 0;  // bytes of the file handed to the transcoder or the buffer
  std::uint64_t delivered_ = 0;  // bytes of text put into the buffer
  // The file's first PreviewSize bytes (startSize_ of them). This buffer and
  // the two below are left as allocated: only what is read into them is used.
  std::unique_ptr<char[]> start_;
  std::size_t startSize_ = 0;
  std::size_t startUsed_ = 0;
  bool startIsWhole_ = false;    // start_ holds the whole file
  bool startFailed_ = false;     // reading the start failed after start_
  std::unique_ptr<Transcoder> transcoder_;
  std::string pending_;          // converted text not yet in the buffer
  std::size_t pendingUsed_ = 0;
  bool finished_ = false;        // the file's end is converted
  std::unique_ptr<char[]> block_;
  std::unique_ptr<char[]> buffer_;
  TextRecord record_{};
};
