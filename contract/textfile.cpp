/*
 * Reads and writes text files through the buffer in a TextRecord and keeps the first failure in
 * PendingIoError. AssignFile must come first; an opening call then installs the routines that
 * fill, empty and close the record. Writes collect in the buffer until it is full, flushed or
 * closed. While an error is pending, reads and writes do nothing, so a caller can check once after
 * several calls. A replacement file takes the same path, but its bytes go to a FileReplacement and
 * take effect through CommitReplacement.
 */
#include "textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/chars.h"
#include "platform/filefailure.h"
#include "platform/fileops.h"
#include "platform/files.h"

namespace {

using platform::FileOp;
using platform::FileOpInjected;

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

// The words for the failure that the next Fail makes pending.
std::string FailureText;

// Notes "cannot VERB NAME: REASON" for the failed call (errno kept).
void Stash(const char* verb, const std::string& name) noexcept {
  // Building the text can change errno, and callers still pass it to ErrorCodeOf after this
  // returns, so it is saved here and put back at the end.
  const int reason = errno;
  try {
    FailureText = std::string("cannot ") + verb + " " + name + ": " + std::strerror(reason);
  } catch (...) {
    FailureText.clear();
  }
  errno = reason;
}

// Only the first failure is kept: with one already pending, a later code is dropped. The text is
// cleared in both cases, so that it cannot be attached to some later, unrelated failure.
void Fail(std::uint16_t code) {
  if (PendingIoError == 0) {
    PendingIoError = code;
    if (!FailureText.empty()) platform::NoteFileFailure(code, FailureText);
  }
  FailureText.clear();
}

void FailWith(std::uint16_t code, const std::string& text) {
  FailureText = text;
  Fail(code);
}

// The code of a failure to get the new version onto the disk.
std::uint16_t WriteErrorCodeOf(int error) {
  // A full disk, a device error, an exceeded quota or a file grown too large all count as a write
  // error; other reasons are mapped as for opening.
  return error == ENOSPC || error == EIO || error == EDQUOT || error == EFBIG ? DiskWriteError
                                                                           : ErrorCodeOf(error);
}

// Gets back the TextFile whose address AssignFile stored in UserArea. The TextFile must therefore
// stay at the same address for as long as its record is used.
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
  // strncpy adds no terminator when the name fills the space, so it is set here.
  shortName[TextFileNameSize - 1] = '\0';
  platform::AnsiToOem(shortName, file.Record.FileName);
  platform::AnsiToOem(file.Name.c_str(), file.Name.data());
}

extern "C" std::uint16_t FileRead(TextRecord* record) {
  // Both positions are cleared first, so a failed read leaves an empty buffer. At the end of the
  // file read gives 0, which is no error: DataEnd stays 0 and MoreData answers false.
  record->ReadPos = 0;
  record->DataEnd = 0;
  ssize_t n = -1;
  if (!FileOpInjected(FileOp::Read)) {
    do n = read(record->Handle, record->BufferAddr, record->BufferSize);
    while (n < 0 && errno == EINTR);
  }
  if (n < 0) {
    Stash("read", FileOf(record).Name);
    return DiskReadError;
  }
  record->DataEnd = static_cast<std::uint16_t>(n);
  return 0;
}

extern "C" std::uint16_t FileWrite(TextRecord* record) {
  TextFile& file = FileOf(record);
  std::size_t done = 0;
  // In output mode ReadPos counts the characters waiting in the buffer. It is reset before the
  // write, so a block that fails is not sent again by a later flush or close.
  const std::size_t size = record->ReadPos;
  record->ReadPos = 0;
  if (file.Replacement != nullptr) {
    std::string error;
    if (file.Replacement->Write(record->BufferAddr, size, error)) return 0;
    FailureText = error;
    return DiskWriteError;
  }
  while (done < size) {
    if (const int injected = platform::FileOpFault(FileOp::Write); injected != 0) {
      // as a full disk: part of the block is stored
      (void)!write(record->Handle, record->BufferAddr + done, (size - done) / 2);
      errno = injected;
      Stash("write", file.Name);
      return DiskWriteError;
    }
    // One call may store only part of the block. With size 100 and 60 bytes taken, done becomes 60
    // and the next call sends the remaining 40.
    const ssize_t n = write(record->Handle, record->BufferAddr + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so one is supplied for the message.
      if (n == 0) errno = ENOSPC;
      Stash("write", file.Name);
      return DiskWriteError;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

extern "C" std::uint16_t FileClose(TextRecord* record) {
  // The descriptor is closed before the injected failure is asked for, so it is released in that
  // case too.
  const bool closed = close(record->Handle) == 0;
  if (FileOpInjected(FileOp::Close) || !closed) {
    Stash("close", FileOf(record).Name);
    return ErrorCodeOf(errno);
  }
  return 0;
}

// A replacement keeps its descriptor until it is committed or dropped.
extern "C" std::uint16_t ReplacementClose(TextRecord*) { return 0; }

// Takes an open descriptor into the record for the mode.
std::uint16_t Adopt(TextRecord* record, int fd, std::uint16_t mode) {
  if (fd > 0xFFFF) {  // the record's handle has 16 bits
    // 65535 still fits the handle, 65536 does not. The descriptor is closed here because no record
    // will own it.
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
  const int fd = FileOpInjected(FileOp::Open) ? -1
                 : reading ? open(file.Name.c_str(), O_RDONLY | O_CLOEXEC)
                           : open(file.Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    Stash(reading ? "open" : "create", file.Name);
    return ErrorCodeOf(errno);
  }
  return Adopt(record, fd, record->Mode);
}

bool IsOpen(const TextRecord& record) {
  return record.Mode == ModeInput || record.Mode == ModeOutput;
}

// Common start of the opening operations: closes an open record; false for a
// record that was never set up.
bool ReadyToOpen(TextFile& file) {
  TextRecord& record = file.Record;
  // CloseFile leaves the mode at ModeClosed, so a record that was open passes the test below.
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
  // The mode is set before the call because FileOpen chooses between reading and creating by it. A
  // failure sets it back to ModeClosed, so the record does not count as open.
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

// Pads on the left to width: "42" with width 5 gets three spaces before it. Text longer than width
// is written whole. The buffer is emptied only when another character needs room, so a full buffer
// may remain until the next write, flush or close.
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
  file.Replacement.reset();
  file.ReplacesFile = false;
  std::memset(&file.Record, 0, sizeof file.Record);
  TextRecord& record = file.Record;
  record.Mode = ModeClosed;
  record.BufferSize = InlineBufferSize;
  record.BufferAddr = record.InlineBuffer;
  record.OpenRoutine = FileOpen;
  TextFile* self = &file;
  // FileOf reads this address back inside the record's routines, which are given only the record.
  std::memcpy(record.UserArea, &self, sizeof self);
  SetName(file, name);
}

void OpenForReading(TextFile& file) { OpenAs(file, ModeInput); }

// A missing file gives false with no error pending. Any other stat failure goes on to the open,
// which reports it, so true means that an open was tried and PendingIoError must still be checked.
bool OpenIfExists(TextFile& file) {
  if (!ReadyToOpen(file)) return false;
  struct stat info {};
  if (stat(file.Name.c_str(), &info) != 0 && errno == ENOENT) return false;
  OpenForReading(file);
  return true;
}

void CreateForWriting(TextFile& file) { OpenAs(file, ModeOutput); }

void CreateReplacement(TextFile& file) {
  if (!ReadyToOpen(file)) return;
  // Set before Begin, so that EraseFile leaves the target file alone even when the replacement
  // could not be started.
  file.ReplacesFile = true;
  file.Replacement = std::make_unique<platform::FileReplacement>();
  std::string error;
  if (!file.Replacement->Begin(file.Name, error)) {
    // Saved because dropping the replacement may change errno.
    const int reason = errno;
    file.Replacement.reset();
    FailWith(ErrorCodeOf(reason), error);
    return;
  }
  if (file.Replacement->Fd() > 0xFFFF) {  // the record's handle has 16 bits
    file.Replacement.reset();
    Fail(TooManyOpenFiles);
    return;
  }
  TextRecord& record = file.Record;
  record.Handle = static_cast<std::uint16_t>(file.Replacement->Fd());
  record.Mode = ModeOutput;
  record.ReadPos = 0;
  record.DataEnd = 0;
  record.TransferRoutine = FileWrite;
  record.FlushRoutine = nullptr;
  record.CloseRoutine = ReplacementClose;
}

void CommitReplacement(TextFile& file) {
  if (file.Replacement == nullptr) {
    Fail(FileNotOpen);
    return;
  }
  // Closing writes the last buffered characters into the replacement, and ReplacementClose keeps
  // its descriptor open for Commit.
  if (IsOpen(file.Record)) CloseFile(file);
  // The replacement is kept but not committed after a failure; EraseFile then drops it.
  if (PendingIoError != 0) return;
  std::string error;
  if (!file.Replacement->Commit(error)) FailWith(WriteErrorCodeOf(errno), error);
  file.Replacement.reset();
}

namespace {

bool CanRead(TextFile& file) {
  if (PendingIoError != 0) return false;
  if (file.Record.Mode != ModeInput) {
    Fail(FileNotOpenForInput);
    return false;
  }
  return true;
}

// Whether a byte is there to read, refilling the buffer when it is used up.
bool MoreData(TextRecord& record) {
  // A refill overwrites the buffer and restarts ReadPos at 0, so pointers into the buffer taken
  // before this call no longer show the same text.
  if (record.ReadPos < record.DataEnd) return true;
  const std::uint16_t result = record.TransferRoutine(&record);
  if (result != 0) Fail(result);
  return PendingIoError == 0 && record.ReadPos < record.DataEnd;
}

}  // namespace

// Takes CR, LF or CR LF as the line end and leaves it out of the line. A last line without an end
// is returned as it is. An empty result can be a blank line, the end of the file or a failure, so
// callers ask SettingsAtEnd.
void ReadSettingsLine(TextFile& file, std::string& line) {
  line.clear();
  if (!CanRead(file)) return;
  TextRecord& record = file.Record;
  while (MoreData(record)) {
    const char* from = record.BufferAddr + record.ReadPos;
    const char* stop = from;
    const char* limit = record.BufferAddr + record.DataEnd;
    while (stop < limit && *stop != '\r' && *stop != '\n') ++stop;
    line.append(from, static_cast<std::size_t>(stop - from));
    record.ReadPos = static_cast<std::uint16_t>(stop - record.BufferAddr);
    // The buffer ran out before the line did; the loop refills it and appends the rest.
    if (stop == limit) continue;
    ++record.ReadPos;
    // The CR is tested before MoreData, which may overwrite the byte at stop. The refill lets a CR
    // at the end of one buffer and an LF at the start of the next count as one line end.
    if (*stop == '\r' && MoreData(record) && record.BufferAddr[record.ReadPos] == '\n') ++record.ReadPos;
    return;
  }
}

// Also true when an error is pending or the file is not open for input, so a reading loop ends on
// failure.
bool SettingsAtEnd(TextFile& file) { return !CanRead(file) || !MoreData(file.Record); }

std::string FinalSettingsPath(const char* name) {
  std::string final, error;
  if (platform::FinalPath(name, final, error)) return final;
  FailWith(errno == EACCES ? AccessDenied : ErrorCodeOf(errno), error);
  // The given name is returned with the error pending, so the result is usable only after a check.
  return name;
}

void LockSettings(platform::FileLock& lock, const std::string& path) {
  std::string error;
  if (!lock.Acquire(path, error)) FailWith(ErrorCodeOf(errno), error);
}

void WriteText(TextFile& file, const ShortText& text, int width) {
  WriteChars(file, text.Chars, text.Length, width);
}

void WriteText(TextFile& file, const char* text, int width) {
  WriteChars(file, text, std::strlen(text), width);
}

void WriteText(TextFile& file, const std::string& text) { WriteChars(file, text.data(), text.size(), 0); }

void WriteNumber(TextFile& file, std::int32_t value, int width) {
  // The longest value, -2147483648, takes 11 characters and the terminator.
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(value));
  WriteChars(file, digits, static_cast<std::size_t>(n), width);
}

void WriteLineEnd(TextFile& file) { WriteChars(file, "\r\n", 2, 0); }

void FlushToDisk(TextFile& file) {
  if (!CanWrite(file)) return;
  // The buffer must reach the file before fsync, which knows nothing of characters still held in
  // the record.
  WriteOut(file.Record);
  if (PendingIoError == 0 && (FileOpInjected(FileOp::Sync) || fsync(file.Record.Handle) != 0)) {
    Stash("write to the disk", file.Name);
    Fail(DiskWriteError);
  }
}

void CloseFile(TextFile& file) {
  TextRecord& record = file.Record;
  if (!IsOpen(record)) {
    Fail(FileNotOpen);
    return;
  }
  // After an earlier failure the remaining characters are not written, but the close routine below
  // still runs to release the descriptor.
  if (record.Mode == ModeOutput && PendingIoError == 0) WriteOut(record);
  if (record.CloseRoutine != nullptr) {
    const std::uint16_t result = record.CloseRoutine(&record);
    if (result != 0) Fail(result);
  }
  // Set even when closing failed, so the record can be opened again.
  record.Mode = ModeClosed;
}

void EraseFile(TextFile& file) {
  if (file.ReplacesFile) {  // never the file it was to replace
    file.Replacement.reset();
    return;
  }
  if (FileOpInjected(FileOp::Remove) || unlink(file.Name.c_str()) != 0) {
    Stash("delete", file.Name);
    Fail(ErrorCodeOf(errno));
  }
}

void RenameFile(TextFile& file, const char* newName) {
  std::string target = newName;
  platform::AnsiToOem(target.c_str(), target.data());
  if (FileOpInjected(FileOp::Rename) || rename(file.Name.c_str(), target.c_str()) != 0) {
    Stash("rename", file.Name + " to " + target);
    Fail(ErrorCodeOf(errno));
    return;
  }
  // SetName converts the name itself, so it gets newName and not the already converted target. It
  // runs only after a successful rename; until then file.Name still names the existing file.
  SetName(file, newName);
  platform::SyncFolderOf(target);  // the new entry is made durable too
}
