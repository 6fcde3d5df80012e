/*
 * Wraps POSIX calls for files and folders and splits or joins path text at '/'. Failure is
 * reported by a bool, with a message where the caller passes `error`. Reading goes through
 * FileStream under a size limit; replacing and moving both end in a rename followed by
 * SyncFolderOf, which makes the new folder entry durable. ErrnoText reads errno, so a message has
 * to be built before any clean-up call that could change it.
 */
#include "Platform/ClassLibrary/System/IO/File.h"

#include "Platform/ClassLibrary/System/IO/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace System::IO
{
void (*File::s_BeforeRenameHook)(const std::string&) = nullptr;

namespace
{
std::string ErrnoText(const std::string& what, const std::string& path)
{
    return what + " '" + path + "': " + std::strerror(errno);
}

bool SyncFolderOf(const std::string& path, std::string& error)
{
    // A bare file name has no folder part and so belongs to the working directory.
    std::string folder = Path::GetDirectoryName(path);
    if (folder.empty())
        folder = ".";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        error = ErrnoText("cannot open folder", folder);
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    if (!ok)
        error = ErrnoText("cannot flush folder", folder);
    ::close(fd);
    return ok;
}

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    // write may take fewer bytes than asked, or be interrupted by a signal before taking any, so
    // the loop continues from where it stopped.
    while (size > 0)
    {
        ssize_t n = ::write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}
} // namespace

bool File::Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool File::Delete(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool File::ReadAllBytes(const std::string& path, std::vector<uint8_t>& out, std::string& error, size_t maxBytes)
{
    out.clear();
    FileStream stream;
    if (!stream.Open(path, FileStream::Mode::Open, error))
        return false;
    const int64_t length = stream.get_Length();
    if (length < 0)
    {
        error = "not a regular file: '" + path + "'";
        return false;
    }
    // The size is checked before anything is allocated for it.
    if (uint64_t(length) > maxBytes)
    {
        error = "file '" + path + "' is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    out.resize(size_t(length));
    // A file that shrank after its length was taken gives a smaller count and a read error gives
    // -1; both differ from `length`.
    if (stream.Read(out.data(), out.size()) != length)
    {
        error = "short read of '" + path + "'";
        out.clear();
        return false;
    }
    return true;
}

bool File::WriteAllBytesAtomic(const std::string& path, const uint8_t* data, size_t size, std::string& error)
{
    std::string folder = Path::GetDirectoryName(path);
    // For "a/b.txt" the template is "a/.b.txt.XXXXXX". mkstemp replaces the X's in place, so it
    // needs a writable, terminated copy. Staying in the target's folder keeps the rename within
    // one file system.
    std::string temp = Path::Combine(folder.empty() ? "." : folder, "." + Path::GetFileName(path) + ".XXXXXX");
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
    {
        error = ErrnoText("cannot create a temporary file beside", path);
        return false;
    }
    temp = name.data();
    // Flushed before the rename, so that a crash cannot leave the target's name on contents that
    // never reached the disk.
    if (!WriteAll(fd, data, size) || ::fsync(fd) != 0)
    {
        error = ErrnoText("cannot write", temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    ::fchmod(fd, 0644);
    if (::close(fd) != 0)
    {
        error = ErrnoText("cannot close", temp);
        ::unlink(temp.c_str());
        return false;
    }
    if (s_BeforeRenameHook != nullptr)
        s_BeforeRenameHook(temp);
    if (::rename(temp.c_str(), path.c_str()) != 0)
    {
        error = ErrnoText("cannot replace", path);
        ::unlink(temp.c_str());
        return false;
    }
    // The new contents are already in place here, so false at this point means only that the
    // folder was not flushed.
    return SyncFolderOf(path, error);
}

bool File::Move(const std::string& from, const std::string& to, std::string& error)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
    {
        error = ErrnoText("cannot move '" + from + "' to", to);
        return false;
    }
    return SyncFolderOf(to, error);
}

bool Directory::Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Directory::CreateDirectory(const std::string& path, std::string& error)
{
    if (path.empty() || Exists(path))
        return true;
    std::string parent = Path::GetDirectoryName(path);
    // For "a/b/c" this makes "a", then "a/b". The recursion ends at an existing folder, at an
    // empty parent, or at "/", which is its own parent.
    if (!parent.empty() && parent != path && !CreateDirectory(parent, error))
        return false;
    // The folder can appear after the check above: another process may make it, or the path is
    // "a/b/" and the parent step has just made "a/b".
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
    {
        error = ErrnoText("cannot create folder", path);
        return false;
    }
    return true;
}

std::vector<std::string> Directory::GetFiles(const std::string& path, const std::string& extension)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(path.c_str());
    if (d == nullptr)
        return names;
    while (dirent* e = ::readdir(d))
    {
        std::string n = e->d_name;
        // The name must be longer than the extension, so a file called just ".txt" is not listed
        // for ".txt".
        if (n.size() > extension.size() && n.compare(n.size() - extension.size(), extension.size(), extension) == 0 &&
            File::Exists(Path::Combine(path, n)))
            names.push_back(n);
    }
    ::closedir(d);
    // readdir promises no order, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string Path::Combine(const std::string& a, const std::string& b)
{
    if (a.empty() || (!b.empty() && b[0] == '/'))
        return b;
    return a.back() == '/' ? a + b : a + "/" + b;
}

std::string Path::GetFileName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Path::GetDirectoryName(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // The root keeps its slash: "/x" gives "/", while "a/b" gives "a".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
} // namespace System::IO
