#pragma once
// Files, folders and paths (UTF-8 path text). Reads are bounded; a write that replaces a file is
// atomic: a temporary file in the target's own folder, written, flushed to disk and renamed over the
// target, then the folder flushed, so a reader sees the old file or the whole new one, never a part.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace System::IO
{
class File
{
  public:
    static bool Exists(const std::string& path);
    // False when nothing was deleted (no such file counts as done: true).
    static bool Delete(const std::string& path);
    // The whole file; false with `error` when it cannot be read or is larger than `maxBytes`.
    static bool ReadAllBytes(const std::string& path, std::vector<uint8_t>& out, std::string& error,
                             size_t maxBytes = size_t(64) << 20);
    // Atomic replacement (see above); the temporary is removed on every failure.
    static bool WriteAllBytesAtomic(const std::string& path, const uint8_t* data, size_t size, std::string& error);
    // rename(2) over `to` (same file system), then the target folder flushed.
    static bool Move(const std::string& from, const std::string& to, std::string& error);
    // Test seam: called between the flushed temporary and the rename (null: none).
    static void (*s_BeforeRenameHook)(const std::string& temporaryPath);
};

class Directory
{
  public:
    static bool Exists(const std::string& path);
    // Creates the folder and its missing parents.
    static bool CreateDirectory(const std::string& path, std::string& error);
    // Plain file names (no folder) in `path` ending in `extension`, sorted; empty when no folder.
    static std::vector<std::string> GetFiles(const std::string& path, const std::string& extension);
};

class Path
{
  public:
    static std::string Combine(const std::string& a, const std::string& b);
    static std::string GetFileName(const std::string& path);
    static std::string GetDirectoryName(const std::string& path);
};
} // namespace System::IO
