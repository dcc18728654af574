// Where the references go: standard output, or a file that is written under a
// temporary name in the same directory and renamed into place by Commit, so
// that the file named is either complete or left as it was.
#pragma once
#include <cstdio>
#include <string>

class Output {
 public:
  Output() = default;
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // "" or "-" is standard output. Answers false and sets error on failure.
  bool Open(const std::string& path, std::string& error);
  std::FILE* Stream() const { return stream_; }
  bool ToFile() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }

  // Flushes, closes and renames the temporary file into place; answers false
  // and sets error when that fails (the temporary file is then removed).
  bool Commit(std::string& error);
  // Removes the temporary file; the file named stays as it was.
  void Discard();

 private:
  std::string path_;
  std::string temp_;
  std::FILE* stream_ = stdout;
};
