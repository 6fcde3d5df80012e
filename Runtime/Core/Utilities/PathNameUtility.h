#pragma once
// Path-string helpers on engine strings ("/" separators). Every function returns a new string
// and leaves its arguments unchanged, except ConvertBackslashesToSlashes.
#include "Runtime/Core/Strings/String.h"

#include <cstddef>

// Paths of this many characters or more are refused by the file layer, never cut.
enum
{
    kMaxPathLength = 1040
};
inline bool IsPathLengthValid(size_t length)
{
    return length < kMaxPathLength;
}

core::string AppendPathName(const core::string& a, const core::string& b);
core::string AppendPathNameExtension(const core::string& path, const core::string& extension);
core::string GetPathNameExtension(const core::string& path);
core::string DeletePathNameExtension(const core::string& path);
core::string GetLastPathNameComponent(const core::string& path);
core::string DeleteLastPathNameComponent(const core::string& path, const char* separators);
core::string DeleteLastPathNameComponent(const core::string& path);
core::string DeleteFirstPathNameComponent(const core::string& path);
core::string StripLeadingSlash(const core::string& path);
// Replaces every backslash in place; returns the address of the terminating NUL.
char* ConvertBackslashesToSlashes(char* text);
const char* SkipPathPrefix(const char* text, const char* prefix, size_t length, bool atStart);
// Moves a path from oldRoot to newRoot. The old root must really be a prefix of the path
// (after backslashes became slashes); otherwise an error is logged and the path is returned
// unchanged.
core::string RebasePathName(const core::string& path, const core::string& oldRoot, const core::string& newRoot);
