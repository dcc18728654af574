// Interim stand-in for the platform's file replacement (same calls): a
// file written as an unnamed temporary in the target's folder and given the
// target's name only when it is complete.
#pragma once
#include <cstddef>
#include <string>

class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement() { Discard(); }
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  bool Begin(const std::string& target, std::string& error);
  int Fd() const { return fd_; }
  bool Write(const void* data, std::size_t size, std::string& error);
  bool Commit(std::string& error);
  void Discard();

 private:
  std::string target_;
  std::string folder_;
  int fd_ = -1;
};
