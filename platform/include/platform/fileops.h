// Failure injection for the file operations that replace a file: the CAS
// filter's rewrite, WritePrivateProfileString and FileReplacement. Each of those operations
// asks FileOpFault just before its system call; a test installs a hook that
// answers an error number to make that operation fail (0 lets it run). The
// hook may also end the process there, to show what a crash at that point
// leaves behind. Without a hook nothing ever fails on purpose.
#pragma once

#pragma GCC visibility push(default)
namespace platform {

enum class FileOp {
  Open,        // opening an existing file, or creating one by its name
  Read,        // reading a block
  Write,       // writing a block; an injected failure stores part of it first
  Sync,        // forcing a file's content to the disk
  Close,       // closing a file (the handle is closed all the same)
  CreateTemp,  // creating the replacement beside the file under a name of its own
  Chmod,       // giving the replacement the file's permissions
  Rename,      // renaming the replacement over the file
  Remove,      // deleting a file
  SyncFolder,  // forcing a folder's entries to the disk
  CreateUnnamed,  // creating the replacement as an unnamed file in the folder
  Link,        // giving the unnamed replacement a name
  Lock,        // taking the lock that serialises the rewrites of one file
};

using FileOpHook = int (*)(FileOp op);

// Installs the hook (null: none); answers the previous one.
FileOpHook SetFileOpHook(FileOpHook hook) noexcept;

// The error number the hook answers for the operation about to run; 0 when
// there is no hook.
int FileOpFault(FileOp op) noexcept;

// True when a test asks the operation about to run to fail; errno is then
// the error it asked for.
bool FileOpInjected(FileOp op) noexcept;

}  // namespace platform
#pragma GCC visibility pop
