// Files the way the settings rewrites need them: the path a link finally
// names, reading a file whole, replacing it atomically.
#pragma once
#include <string>

#pragma GCC visibility push(default)
namespace platform {

// Follows symbolic links (relative ones from the link's own folder) to the
// path that is finally written; a missing target ends the chain there.
std::string FinalPath(const std::string& path);

// Makes the folder that holds path durable (its new entries survive a
// crash); a file system that cannot sync a folder loses nothing by it.
void SyncFolderOf(const std::string& path);

// The file's bytes; *exists false (and true answered) when it is missing.
bool ReadWholeFile(const std::string& path, std::string& content, bool* exists);

// Writes content to a temporary created exclusively in the file's own folder,
// syncs it, gives it the old file's mode (or the usual one for a new file)
// and renames it over path. On failure path is untouched and the temporary
// is removed.
bool ReplaceFile(const std::string& path, const std::string& content);

}  // namespace platform
#pragma GCC visibility pop
