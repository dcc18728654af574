/*
 * Feeds a file or standard input to a filter through a text record whose transfer routine refills
 * the buffer. The constructor reads the start ahead to settle the encoding, then sets up the
 * transcoder and the record. Each Refill hands out converted text left in pending_ first, and only
 * when that is used up takes the next block, from the kept start and then from the descriptor. A
 * source that needs no conversion skips pending_ once the start is used up.
 */
#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

InputFile::InputFile(const std::string& path, const InputSettings& settings, std::uint16_t blockSize)
    : path_(path),
      blockSize_(std::max<std::uint16_t>(blockSize, 1)),
      lineEnds_(settings.lineEnds),
      block_(new char[blockSize_]),
      buffer_(new char[blockSize_]) {
  if (!KnownEncoding(settings.encoding)) {
    error_ = "the character set '" + settings.encoding + "' is unknown";
    // Returning here leaves fd_ at -1, so IsOpen() is false.
    return;
  }
  if (path == "-") {
    fd_ = STDIN_FILENO;
  } else {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ownsFd_ = fd_ >= 0;
  }
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return;
  }
  struct stat info {};
  // Opening a directory for reading succeeds, so it has to be caught here, before the first read
  // fails.
  if (fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    error_ = "it is a directory";
    if (ownsFd_) close(fd_);
    fd_ = -1;
    return;
  }
  if (S_ISREG(info.st_mode)) size_ = static_cast<std::uint64_t>(info.st_size);

  ReadPreview();
  encoding_ = settings.encoding == "auto" ? GuessEncoding(Start(), !startIsWhole_) : settings.encoding;
  transcoder_ = std::make_unique<Transcoder>(encoding_, lineEnds_);

  std::memset(&record_, 0, sizeof record_);
  record_.Handle = static_cast<std::uint16_t>(fd_);
  record_.Mode = ModeInput;
  record_.BufferSize = blockSize_;
  record_.BufferAddr = buffer_.get();
  record_.TransferRoutine = &InputFile::Transfer;
  // Transfer is static and gets only the record, so the object's address travels in UserArea. The
  // object must therefore stay where it is while the record is in use.
  InputFile* self = this;
  std::memcpy(record_.UserArea, &self, sizeof self);
  // A longer path is cut; the last byte stays zero from the memset and ends the name.
  const std::size_t nameLength = std::min(path.size(), sizeof record_.FileName - 1);
  std::memcpy(record_.FileName, path.data(), nameLength);
}

InputFile::~InputFile() {
  if (ownsFd_) close(fd_);
}

std::string InputFile::Preview() const {
  std::string text;
  if (!transcoder_) return text;
  // A transcoder of its own leaves the state and the replacement count of the one used for reading
  // untouched.
  Transcoder preview(encoding_, lineEnds_);
  preview.Convert(start_.get(), startSize_, text);
  if (startIsWhole_) preview.Finish(text);
  return text;
}

bool InputFile::AtKnownEnd() const {
  // All stages must be empty: the file, the transcoder, pending_ and the record's buffer. An empty
  // file or a pipe has size 0 and never counts as known.
  return size_ > 0 && converted_ >= size_ && transcoder_ && !transcoder_->Holding() &&
         pendingUsed_ >= pending_.size() && record_.ReadPos >= record_.DataEnd;
}

long InputFile::ReadSome(char* into, std::size_t size) {
  ssize_t n;
  do {
    n = read(fd_, into, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    error_ = std::strerror(errno);
    return -1;
  }
  bytesRead_ += static_cast<std::uint64_t>(n);
  return static_cast<long>(n);
}

// The start is kept whole, so that standard input too can be looked at
// before the filter reads it.
void InputFile::ReadPreview() {
  start_.reset(new char[PreviewSize]);
  std::size_t got = 0;
  // A pipe may give fewer bytes than asked for, so reading goes on until the start is full, the
  // input ends or a read fails.
  while (got < PreviewSize) {
    const long n = ReadSome(start_.get() + got, PreviewSize - got);
    if (n < 0) startFailed_ = true;
    if (n == 0) startIsWhole_ = true;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  startSize_ = got;
}

long InputFile::NextBlock(const char*& data) {
  if (startUsed_ < startSize_) {
    const std::size_t n = std::min<std::size_t>(blockSize_, startSize_ - startUsed_);
    data = start_.get() + startUsed_;
    startUsed_ += n;
    return static_cast<long>(n);
  }
  if (startIsWhole_) return 0;
  // A failure met while reading ahead is reported once, after the bytes read before it have been
  // handed out.
  if (startFailed_) {
    startFailed_ = false;
    return -1;
  }
  data = block_.get();
  return ReadSome(block_.get(), blockSize_);
}

std::uint16_t InputFile::Transfer(TextRecord* record) {
  InputFile* self;
  std::memcpy(&self, record->UserArea, sizeof self);
  return self->Refill();
}

std::uint16_t InputFile::Deliver() {
  const std::size_t n = std::min<std::size_t>(blockSize_, pending_.size() - pendingUsed_);
  std::memcpy(buffer_.get(), pending_.data() + pendingUsed_, n);
  pendingUsed_ += n;
  record_.DataEnd = static_cast<std::uint16_t>(n);
  delivered_ += n;
  return 0;
}

std::uint16_t InputFile::Refill() {
  // Emptied first, so that at the end or on a failure the record holds no stale text.
  record_.ReadPos = 0;
  record_.DataEnd = 0;
  for (;;) {
    if (pendingUsed_ < pending_.size()) return Deliver();
    pending_.clear();
    pendingUsed_ = 0;
    if (finished_) return 0;
    // A whole or failed start must still go through NextBlock, which leads to Finish or reports
    // the failure.
    const bool startDone = startUsed_ >= startSize_ && !startIsWhole_ && !startFailed_;
    if (startDone && transcoder_->PassesThrough()) {
      // Nothing to convert: straight into the buffer.
      const long n = ReadSome(buffer_.get(), blockSize_);
      if (n < 0) return ReadFailure;
      finished_ = n == 0;
      record_.DataEnd = static_cast<std::uint16_t>(n);
      delivered_ += static_cast<std::uint64_t>(n);
      converted_ += static_cast<std::uint64_t>(n);
      return 0;
    }
    const char* data = nullptr;
    const long n = NextBlock(data);
    if (n < 0) return ReadFailure;
    if (n == 0) {
      // Finish may add text that was held back, so the loop goes round once more to deliver it
      // before the end is reported.
      transcoder_->Finish(pending_);
      finished_ = true;
      continue;
    }
    converted_ += static_cast<std::uint64_t>(n);
    // A block may convert to no text yet; the loop then takes another, since an empty buffer would
    // look like the end.
    transcoder_->Convert(data, static_cast<std::size_t>(n), pending_);
  }
}
