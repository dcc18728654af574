#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

InputFile::InputFile(const std::string& path) : path_(path), buffer_(BlockSize) {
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
  if (fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    error_ = "it is a directory";
    if (ownsFd_) close(fd_);
    fd_ = -1;
    return;
  }
  if (S_ISREG(info.st_mode)) size_ = static_cast<std::uint64_t>(info.st_size);

  std::memset(&record_, 0, sizeof record_);
  record_.Handle = static_cast<std::uint16_t>(fd_);
  record_.Mode = ModeInput;
  record_.BufferSize = BlockSize;
  record_.BufferAddr = buffer_.data();
  record_.TransferRoutine = &InputFile::Transfer;
  InputFile* self = this;
  std::memcpy(record_.UserArea, &self, sizeof self);
  const std::size_t nameLength = std::min(path.size(), sizeof record_.FileName - 1);
  std::memcpy(record_.FileName, path.data(), nameLength);
}

InputFile::~InputFile() {
  if (ownsFd_) close(fd_);
}

std::uint16_t InputFile::Transfer(TextRecord* record) {
  InputFile* self;
  std::memcpy(&self, record->UserArea, sizeof self);
  return self->Refill();
}

std::uint16_t InputFile::Refill() {
  record_.ReadPos = 0;
  record_.DataEnd = 0;
  ssize_t n;
  do {
    n = read(fd_, buffer_.data(), buffer_.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    error_ = std::strerror(errno);
    return ReadFailure;
  }
  record_.DataEnd = static_cast<std::uint16_t>(n);
  bytesRead_ += static_cast<std::uint64_t>(n);
  return 0;
}
