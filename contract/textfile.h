// The filters' own text files (a settings file and its replacement), kept
// through a TextRecord with the library's own open, transfer and close
// routines. Every operation records its first failure in PendingIoError; the
// caller checks after each one.
//
// The full file name is kept beside the record, so that a long path is opened
// exactly as given; the record's FileName holds its first 79 characters.
#pragma once
#include <cstdint>
#include <string>

#include "textread.h"
#include "textrecord.h"

struct TextFile {
  TextRecord Record;
  std::string Name;
};

// Platform error codes that the file operations store.
inline constexpr std::uint16_t FileNotFound = 2;
inline constexpr std::uint16_t PathNotFound = 3;
inline constexpr std::uint16_t TooManyOpenFiles = 4;
inline constexpr std::uint16_t AccessDenied = 5;
inline constexpr std::uint16_t GeneralFailure = 31;
inline constexpr std::uint16_t FileExists = 80;
inline constexpr std::uint16_t DiskReadError = 100;
inline constexpr std::uint16_t DiskWriteError = 101;
inline constexpr std::uint16_t FileNotAssigned = 102;
inline constexpr std::uint16_t FileNotOpen = 103;
inline constexpr std::uint16_t FileNotOpenForInput = 104;
inline constexpr std::uint16_t FileNotOpenForOutput = 105;

// Sets the record up for the name: closed, 128-byte inline buffer, the
// library's open routine. Cannot fail.
void AssignFile(TextFile& file, const char* name);

// Opens the existing file read-only (ModeInput).
void OpenForReading(TextFile& file);
// As OpenForReading, but a file that does not exist is no failure: answers
// false and leaves the record closed with nothing pending.
bool OpenIfExists(TextFile& file);
// Creates the file, or empties an existing one (ModeOutput).
void CreateForWriting(TextFile& file);
// Creates a new file that did not exist before, named after pattern's
// directory and a unique suffix, with the permissions of the file named
// pattern (when it exists), and opens it for writing. The record takes the
// new file's name.
void CreateTempBeside(TextFile& file, const char* pattern);

// Appends characters; with a width above their number, spaces go first.
void WriteText(TextFile& file, const ShortText& text, int width = 0);
void WriteText(TextFile& file, const char* text, int width = 0);
// Appends a signed number in decimal, "-" in front when negative.
void WriteNumber(TextFile& file, std::int32_t value, int width = 0);
// Appends CR LF.
void WriteLineEnd(TextFile& file);
// Writes out what is buffered and forces the file's content to the disk.
void FlushToDisk(TextFile& file);

// Writes out a writing record's buffer (unless a failure is pending), closes
// the handle and sets ModeClosed.
void CloseFile(TextFile& file);
// Deletes the named file, whatever the record's mode.
void EraseFile(TextFile& file);
// Renames the file, replacing any file of the new name; on success the
// record takes the new name. Forces the directory entry to the disk.
void RenameFile(TextFile& file, const char* newName);
