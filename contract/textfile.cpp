#include "textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/chars.h"
#include "platform/fileops.h"
#include "platform/files.h"

namespace {

using platform::FileOp;

// A failure that a test asks for in the operation about to run: sets errno
// and answers true.
bool Injected(FileOp op) {
  const int error = platform::FileOpFault(op);
  if (error == 0) return false;
  errno = error;
  return true;
}

// The platform's code for a failed call.
std::uint16_t ErrorCodeOf(int error) {
  switch (error) {
    case ENOENT: return FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return PathNotFound;
    case EMFILE:
    case ENFILE: return TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return AccessDenied;
    case EEXIST: return FileExists;
    default: return GeneralFailure;
  }
}

void Fail(std::uint16_t code) {
  if (PendingIoError == 0) PendingIoError = code;
}

TextFile& FileOf(TextRecord* record) {
  TextFile* file;
  std::memcpy(&file, record->UserArea, sizeof file);
  return *file;
}

// Copies the first 79 characters of the name into the record, converted for
// the file system; the full name stays in file.Name.
void SetName(TextFile& file, const char* name) {
  file.Name = name;
  char shortName[TextFileNameSize];
  std::strncpy(shortName, name, TextFileNameSize - 1);
  shortName[TextFileNameSize - 1] = '\0';
  platform::AnsiToOem(shortName, file.Record.FileName);
  platform::AnsiToOem(file.Name.c_str(), file.Name.data());
}

extern "C" std::uint16_t FileRead(TextRecord* record) {
  record->ReadPos = 0;
  record->DataEnd = 0;
  ssize_t n = -1;
  if (!Injected(FileOp::Read)) {
    do n = read(record->Handle, record->BufferAddr, record->BufferSize);
    while (n < 0 && errno == EINTR);
  }
  if (n < 0) return DiskReadError;
  record->DataEnd = static_cast<std::uint16_t>(n);
  return 0;
}

extern "C" std::uint16_t FileWrite(TextRecord* record) {
  std::size_t done = 0;
  const std::size_t size = record->ReadPos;
  record->ReadPos = 0;
  while (done < size) {
    if (Injected(FileOp::Write)) {  // as a full disk: part of the block is stored
      (void)!write(record->Handle, record->BufferAddr + done, (size - done) / 2);
      return DiskWriteError;
    }
    const ssize_t n = write(record->Handle, record->BufferAddr + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return DiskWriteError;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

extern "C" std::uint16_t FileClose(TextRecord* record) {
  const bool closed = close(record->Handle) == 0;
  if (Injected(FileOp::Close) || !closed) return ErrorCodeOf(errno);
  return 0;
}

// Takes an open descriptor into the record for the mode.
std::uint16_t Adopt(TextRecord* record, int fd, std::uint16_t mode) {
  if (fd > 0xFFFF) {  // the record's handle has 16 bits
    close(fd);
    return TooManyOpenFiles;
  }
  record->Handle = static_cast<std::uint16_t>(fd);
  record->Mode = mode;
  record->ReadPos = 0;
  record->DataEnd = 0;
  record->TransferRoutine = mode == ModeInput ? FileRead : FileWrite;
  record->FlushRoutine = nullptr;
  record->CloseRoutine = FileClose;
  return 0;
}

// Opens the file as the record's Mode asks: ModeInput reads, ModeOutput creates.
extern "C" std::uint16_t FileOpen(TextRecord* record) {
  const TextFile& file = FileOf(record);
  const bool reading = record->Mode == ModeInput;
  if (Injected(FileOp::Open)) return ErrorCodeOf(errno);
  const int fd = reading ? open(file.Name.c_str(), O_RDONLY | O_CLOEXEC)
                         : open(file.Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return ErrorCodeOf(errno);
  return Adopt(record, fd, record->Mode);
}

bool IsOpen(const TextRecord& record) {
  return record.Mode == ModeInput || record.Mode == ModeOutput;
}

// Common start of the opening operations: closes an open record; false for a
// record that was never set up.
bool ReadyToOpen(TextFile& file) {
  TextRecord& record = file.Record;
  if (IsOpen(record)) CloseFile(file);
  if (record.Mode != ModeClosed && record.Mode != ModeInOut) {
    Fail(FileNotAssigned);
    return false;
  }
  return true;
}

void OpenAs(TextFile& file, std::uint16_t mode) {
  if (!ReadyToOpen(file)) return;
  TextRecord& record = file.Record;
  record.Mode = mode;
  const std::uint16_t result = record.OpenRoutine != nullptr ? record.OpenRoutine(&record) : FileNotAssigned;
  if (result != 0) {
    record.Mode = ModeClosed;
    Fail(result);
  }
}

bool CanWrite(TextFile& file) {
  if (PendingIoError != 0) return false;
  if (file.Record.Mode != ModeOutput) {
    Fail(FileNotOpenForOutput);
    return false;
  }
  return true;
}

void WriteOut(TextRecord& record) {
  const std::uint16_t result = record.TransferRoutine(&record);
  if (result != 0) Fail(result);
}

void WriteChars(TextFile& file, const char* chars, std::size_t count, int width) {
  if (!CanWrite(file)) return;
  TextRecord& record = file.Record;
  const auto put = [&](char c) {
    if (record.ReadPos >= record.BufferSize) {
      WriteOut(record);
      if (PendingIoError != 0) return false;
    }
    record.BufferAddr[record.ReadPos++] = c;
    return true;
  };
  for (int pad = width - static_cast<int>(count); pad > 0; --pad)
    if (!put(' ')) return;
  for (std::size_t i = 0; i < count; ++i)
    if (!put(chars[i])) return;
}

}  // namespace

void AssignFile(TextFile& file, const char* name) {
  std::memset(&file.Record, 0, sizeof file.Record);
  TextRecord& record = file.Record;
  record.Mode = ModeClosed;
  record.BufferSize = InlineBufferSize;
  record.BufferAddr = record.InlineBuffer;
  record.OpenRoutine = FileOpen;
  TextFile* self = &file;
  std::memcpy(record.UserArea, &self, sizeof self);
  SetName(file, name);
}

void OpenForReading(TextFile& file) { OpenAs(file, ModeInput); }

bool OpenIfExists(TextFile& file) {
  if (!ReadyToOpen(file)) return false;
  struct stat info {};
  if (stat(file.Name.c_str(), &info) != 0 && errno == ENOENT) return false;
  OpenForReading(file);
  return true;
}

void CreateForWriting(TextFile& file) { OpenAs(file, ModeOutput); }

void CreateTempBeside(TextFile& file, const char* pattern) {
  std::string name = std::string(pattern) + ".XXXXXX";
  AssignFile(file, name.c_str());
  const int fd = Injected(FileOp::CreateTemp) ? -1 : mkostemp(file.Name.data(), O_CLOEXEC);
  if (fd < 0) {
    Fail(ErrorCodeOf(errno));
    return;
  }
  const std::string made = file.Name;
  SetName(file, made.c_str());
  // The replacement keeps the permissions of the file it replaces.
  struct stat info {};
  mode_t mode;
  if (stat(pattern, &info) == 0) {
    mode = info.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (Injected(FileOp::Chmod) || fchmod(fd, mode) != 0) {
    const int error = errno;
    close(fd);
    unlink(file.Name.c_str());
    Fail(ErrorCodeOf(error));
    return;
  }
  const std::uint16_t result = Adopt(&file.Record, fd, ModeOutput);
  if (result != 0) {
    unlink(file.Name.c_str());
    Fail(result);
  }
}

void WriteText(TextFile& file, const ShortText& text, int width) {
  WriteChars(file, text.Chars, text.Length, width);
}

void WriteText(TextFile& file, const char* text, int width) {
  WriteChars(file, text, std::strlen(text), width);
}

void WriteNumber(TextFile& file, std::int32_t value, int width) {
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(value));
  WriteChars(file, digits, static_cast<std::size_t>(n), width);
}

void WriteLineEnd(TextFile& file) { WriteChars(file, "\r\n", 2, 0); }

void FlushToDisk(TextFile& file) {
  if (!CanWrite(file)) return;
  WriteOut(file.Record);
  if (PendingIoError == 0 && (Injected(FileOp::Sync) || fsync(file.Record.Handle) != 0))
    Fail(DiskWriteError);
}

void CloseFile(TextFile& file) {
  TextRecord& record = file.Record;
  if (!IsOpen(record)) {
    Fail(FileNotOpen);
    return;
  }
  if (record.Mode == ModeOutput && PendingIoError == 0) WriteOut(record);
  if (record.CloseRoutine != nullptr) {
    const std::uint16_t result = record.CloseRoutine(&record);
    if (result != 0) Fail(result);
  }
  record.Mode = ModeClosed;
}

void EraseFile(TextFile& file) {
  if (Injected(FileOp::Remove) || unlink(file.Name.c_str()) != 0) Fail(ErrorCodeOf(errno));
}

void RenameFile(TextFile& file, const char* newName) {
  std::string target = newName;
  platform::AnsiToOem(target.c_str(), target.data());
  if (Injected(FileOp::Rename) || rename(file.Name.c_str(), target.c_str()) != 0) {
    Fail(ErrorCodeOf(errno));
    return;
  }
  SetName(file, newName);
  platform::SyncFolderOf(target);  // the new entry is made durable too
}
