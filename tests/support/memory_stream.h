// A text stream over bytes in memory, for the filters' tests. Its transfer
// routine hands out at most BlockSize bytes per refill, so that a test can show
// that every record comes out the same whatever the block size.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "textrecord.h"

class MemoryStream {
 public:
  // The block sizes every reading test runs with.
  static inline const std::vector<std::size_t> BlockSizes = {1, 2, 3, 7, 13, 1024};

  explicit MemoryStream(std::string data, std::size_t blockSize = 1024)
      : data_(std::move(data)), blockSize_(blockSize), buffer_(blockSize) {
    std::memset(&record_, 0, sizeof record_);
    record_.Mode = ModeInput;
    record_.BufferSize = static_cast<std::uint16_t>(blockSize);
    record_.BufferAddr = buffer_.data();
    record_.TransferRoutine = &MemoryStream::Transfer;
    MemoryStream* self = this;
    std::memcpy(record_.UserArea, &self, sizeof self);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  TextRecord& Record() { return record_; }
  // The n-th refill (from 1) answers this code; 0 turns failing off.
  void FailAtRefill(int n, std::uint16_t code) {
    failAt_ = n;
    failCode_ = code;
  }
  // After the failure, the failing refill still delivers its block when true.
  void DeliverOnFailure(bool deliver) { deliverOnFailure_ = deliver; }
  int Refills() const { return refills_; }
  std::size_t Consumed() const { return position_ - (record_.DataEnd - record_.ReadPos); }

 private:
  static std::uint16_t Transfer(TextRecord* record) {
    MemoryStream* self;
    std::memcpy(&self, record->UserArea, sizeof self);
    return self->Refill();
  }

  std::uint16_t Refill() {
    ++refills_;
    const bool failing = failAt_ != 0 && refills_ >= failAt_;
    record_.ReadPos = 0;
    record_.DataEnd = 0;
    if (failing && !deliverOnFailure_) return failCode_;
    const std::size_t n = std::min(blockSize_, data_.size() - position_);
    std::memcpy(buffer_.data(), data_.data() + position_, n);
    position_ += n;
    record_.DataEnd = static_cast<std::uint16_t>(n);
    return failing ? failCode_ : 0;
  }

  std::string data_;
  std::size_t blockSize_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  TextRecord record_;
  int refills_ = 0;
  int failAt_ = 0;
  std::uint16_t failCode_ = 0;
  bool deliverOnFailure_ = false;
};
