// The progress bar on standard error, for inputs that take more than a
// moment: bytes read against the file's size and references so far. It draws
// nothing unless enabled (standard error a terminal and no --quiet). While
// its line is shown, INT, TERM and HUP clear the line before they end the
// process.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

// Bytes in the unit that suits scale (the file's size, or the count itself
// when the size is unknown): "812 bytes", "40.3 KiB", "100.0 MiB".
std::string ByteAmount(std::uint64_t bytes, std::uint64_t scale);

class Progress {
 public:
  explicit Progress(bool enabled) : enabled_(enabled) {}
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Start(const std::string& name, std::uint64_t size);
  // Cheap to call after every reference; redraws a few times a second.
  void Update(std::uint64_t bytes, long references);
  // Clears the bar's line, if drawn: when the file is done, and before other
  // messages.
  void Clear();

 private:
  void Draw(std::uint64_t bytes, long references);
  void Hidden();

  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool shown_ = false;
  std::string name_;
  std::uint64_t size_ = 0;
  Clock::time_point start_;
  Clock::time_point last_;
};
