/*
 * Edits paths purely as text, without touching the file system. Apart from the in-place backslash
 * conversion and the prefix skip, which work on C strings, the functions return new strings and
 * leave their arguments alone. Most of them split at "/" only, so backslashes have to be converted
 * beforehand.
 */
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"

#include <cstring>

// Joins with a single slash: "a" and "b", "a/" and "b", or "a/" and "/b" all give "a/b". An empty
// side returns the other unchanged, which also keeps back() and front() off empty strings.
core::string AppendPathName(const core::string& a, const core::string& b)
{
    if (a.empty())
        return core::string(b.c_str(), b.size());
    if (b.empty())
        return core::string(a.c_str(), a.size());
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    core::string r;
    r.reserve(a.size() + b.size() + 1);
    r.assign(a.c_str(), a.size());
    if (!aSlash && !bSlash)
        r.push_back('/');
    if (aSlash && bSlash)
        r.append(b.c_str() + 1, b.size() - 1);
    else
        r.append(b);
    return r;
}

core::string AppendPathNameExtension(const core::string& path, const core::string& extension)
{
    core::string r(path.c_str(), path.size());
    if (extension.empty())
        return r;
    r.push_back('.');
    r.append(extension);
    return r;
}

namespace
{
// Position of the extension dot of the last component, or npos.
size_t ExtensionDot(const core::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == core::string::npos)
        return dot;
    // A dot before the last slash belongs to a directory: "a.b/c" has no extension.
    const size_t slash = path.rfind('/');
    if (slash != core::string::npos && slash > dot)
        return core::string::npos;
    return dot;
}
} // namespace

core::string GetPathNameExtension(const core::string& path)
{
    const size_t dot = ExtensionDot(path);
    if (dot == core::string::npos)
        return core::string();
    return core::string(path.c_str() + dot + 1, path.size() - dot - 1);
}

// A leading dot counts as an extension dot, so ".profile" becomes empty.
core::string DeletePathNameExtension(const core::string& path)
{
    const size_t dot = ExtensionDot(path);
    if (dot == core::string::npos)
        return core::string(path.c_str(), path.size());
    return core::string(path.c_str(), dot);
}

// A path that ends in a slash gives an empty component.
core::string GetLastPathNameComponent(const core::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == core::string::npos)
        return core::string(path.c_str(), path.size());
    return core::string(path.c_str() + slash + 1, path.size() - slash - 1);
}

// Ignores trailing separators and collapses those before the removed component: "/a//b/" gives
// "/a", "/a" gives "/", and "a" gives an empty string.
core::string DeleteLastPathNameComponent(const core::string& path, const char* separators)
{
    const size_t a = path.find_last_not_of(separators);
    // Position 0 is handled here because a - 1 below would wrap around.
    if (a == core::string::npos || a == 0)
        return core::string();
    const size_t b = path.find_last_of(separators, a - 1);
    if (b == core::string::npos)
        return core::string();
    if (b == 0)
        return core::string("/");
    const size_t c = path.find_last_not_of(separators, b - 1);
    if (c == core::string::npos)
        return core::string("/");
    return core::string(path.c_str(), c + 1);
}

core::string DeleteLastPathNameComponent(const core::string& path)
{
    return DeleteLastPathNameComponent(path, "/");
}

// A leading slash counts as the end of an empty first component, so "/a/b" gives "a/b".
core::string DeleteFirstPathNameComponent(const core::string& path)
{
    const size_t slash = path.find('/');
    if (slash == core::string::npos)
        return core::string();
    return core::string(path.c_str() + slash + 1, path.size() - slash - 1);
}

// Leaves "/" alone and also paths that start with two slashes.
core::string StripLeadingSlash(const core::string& path)
{
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return core::string(path.c_str() + 1, path.size() - 1);
    return core::string(path.c_str(), path.size());
}

// Returns the terminator's position, so the text length is the result minus the argument.
char* ConvertBackslashesToSlashes(char* text)
{
    char* p = text;
    for (; *p; ++p)
        if (*p == '\\')
            *p = '/';
    return p;
}

// Returns the text itself when the prefix is not found. At the start, only the given length is
// compared; otherwise the first hit anywhere counts, the length is ignored and the prefix must be
// null-terminated.
const char* SkipPathPrefix(const char* text, const char* prefix, size_t length, bool atStart)
{
    const char* p = text;
    if (atStart)
    {
        if (strncmp(text, prefix, length) != 0)
            return text;
        p = text + length;
    }
    else
    {
        const char* hit = strstr(text, prefix);
        if (hit == nullptr)
            return text;
        p = hit + strlen(prefix);
    }
    while (*p == '/')
        ++p;
    return p;
}

// Compares with forward slashes on both sides: "C:\p\a.txt" moved from "C:/p" to "/n" gives
// "/n/a.txt". On a mismatch it logs an error and returns the path as it came, backslashes
// included.
core::string RebasePathName(const core::string& path, const core::string& oldRoot, const core::string& newRoot)
{
    core::string p(path.c_str(), path.size());
    core::string o(oldRoot.c_str(), oldRoot.size());
    core::string n(newRoot.c_str(), newRoot.size());
    ReplaceBackslashesWithSlashes(p);
    ReplaceBackslashesWithSlashes(o);
    ReplaceBackslashesWithSlashes(n);
    // The size test comes first so that memcmp does not read past a shorter path.
    if (o.size() > p.size() || memcmp(p.c_str(), o.c_str(), o.size()) != 0)
    {
        ErrorString(Format("RebasePathName: '%s' does not start with '%s'", p.c_str(), o.c_str()).c_str());
        return core::string(path.c_str(), path.size());
    }
    return AppendPathName(n, core::string(p.c_str() + o.size(), p.size() - o.size()));
}
