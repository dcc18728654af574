// The filters' own text files (a settings file and its replacement), kept
// through a TextRecord with the library's own open, transfer and close
// routines. Every operation records its first failure in PendingIoError; the
// caller checks after each one. A failure of the system's call is also noted,
// in words, as the platform's last file failure (platform/filefailure.h).
//
// The full file name is kept beside the record, so that a long path is opened
// exactly as given; the record's FileName holds its first 79 characters.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/replace.h"
#include "textread.h"
#include "textrecord.h"

struct TextFile {
  TextRecord Record;
  std::string Name;
  std::unique_ptr<platform::FileReplacement> Replacement;  // while a new version is written
  bool ReplacesFile = false;  // opened by CreateReplacement: Name is the file it replaces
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
// Opens a new version of the record's file for writing: an unseen
// replacement in the file's folder (platform::FileReplacement) that takes the
// file's place only at CommitReplacement, with the old file's permissions and
// owner. The record's name is the file's, links already followed.
void CreateReplacement(TextFile& file);
// Writes out the buffer and puts the new version in the file's place; the
// record is closed after it. On failure the file stays as it was.
void CommitReplacement(TextFile& file);

// Settings-file lines (the input text keeps the rules of textread.h): the
// next line whole, whatever its length, without its end; a line ends at CR
// LF, CR or LF, and Ctrl-Z is a byte like any other. At the end of the data
// the line is empty. Like ReadLine, does nothing while a failure is pending.
void ReadSettingsLine(TextFile& file, std::string& line);
// True when the data is exhausted, or when an operation cannot start.
bool SettingsAtEnd(TextFile& file);

// The path that a settings file's links lead to, following only the links
// that platform::FinalPath may follow; otherwise a pending failure (5 for a
// link it refuses) and the name as given.
std::string FinalSettingsPath(const char* name);
// Waits for the rewrite lock of the settings file at path (a final path).
void LockSettings(platform::FileLock& lock, const std::string& path);

// Appends characters; with a width above their number, spaces go first.
void WriteText(TextFile& file, const ShortText& text, int width = 0);
void WriteText(TextFile& file, const char* text, int width = 0);
void WriteText(TextFile& file, const std::string& text);
// Appends a signed number in decimal, "-" in front when negative.
void WriteNumber(TextFile& file, std::int32_t value, int width = 0);
// Appends CR LF.
void WriteLineEnd(TextFile& file);
// Writes out what is buffered and forces the file's content to the disk.
void FlushToDisk(TextFile& file);

// Writes out a writing record's buffer (unless a failure is pending), closes
// the handle and sets ModeClosed.
void CloseFile(TextFile& file);
// Deletes the named file, whatever the record's mode; for a replacement,
// drops the new version and leaves the file.
void EraseFile(TextFile& file);
// Renames the file, replacing any file of the new name; on success the
// record takes the new name. Forces the directory entry to the disk.
void RenameFile(TextFile& file, const char* newName);
