#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#if JUCE_WINDOWS
 #include <io.h>
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <climits>
 #include <cstdlib>
 #include <unistd.h>
#endif

namespace corvane::render
{

juce::String describeError (int errorNumber)
{
    switch (errorNumber)
    {
        case ENOENT:
        case ENOTDIR: return "no such folder";
        case EACCES:
        case EPERM:   return "permission denied";
        case ENOSPC:  return "disk full";
       #ifdef EDQUOT
        case EDQUOT:  return "disk quota exceeded";
       #endif
        case EROFS:   return "read-only file system";
        case EISDIR:  return "it is a folder";
        default:      return juce::String (std::strerror (errorNumber)).toLowerCase();
    }
}

#if JUCE_WINDOWS

namespace
{
    const wchar_t* wide (const juce::File& f) { return f.getFullPathName().toWideCharPointer(); }

    int errnoFromWindows (DWORD code)
    {
        switch (code)
        {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:  return ENOENT;
            case ERROR_ACCESS_DENIED:
            case ERROR_SHARING_VIOLATION: return EACCES;
            case ERROR_DISK_FULL:
            case ERROR_HANDLE_DISK_FULL: return ENOSPC;
            case ERROR_WRITE_PROTECT:   return EROFS;
            default:                    return EIO;
        }
    }
}

juce::String outputProblem (const juce::File& output)
{
    const auto attributes = GetFileAttributesW (wide (output));

    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {};
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return "output '" + output.getFullPathName() + "' is a folder";
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return "output '" + output.getFullPathName() + "' is read-only; refusing to replace it";
    return {};
}

#else

juce::String outputProblem (const juce::File& output)
{
    struct stat info;

    if (::stat (output.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    if (S_ISDIR (info.st_mode))
        return "output '" + output.getFullPathName() + "' is a folder";
    if (S_ISREG (info.st_mode)
        && ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access (output.getFullPathName().toRawUTF8(), W_OK) != 0))
        return "output '" + output.getFullPathName() + "' is read-only; refusing to replace it";
    return {};
}

#endif

OutputFile::OutputFile() : shownName ("standard output"), standardOutput (true), regular (false) {}

OutputFile::OutputFile (const juce::File& d) : destination (d), shownName (d.getFullPathName()) {}

OutputFile::~OutputFile()
{
    if (stream != nullptr && ! standardOutput)
        std::fclose (stream);
    if (temporary != juce::File())
        temporary.deleteFile();
}

juce::String OutputFile::failure (const juce::String& path, int errorNumber) const
{
    const auto folder = juce::File (path).getParentDirectory();
    auto reason = describeError (errorNumber);

    if (errorNumber == ENOENT || errorNumber == ENOTDIR)
        reason = folder.isDirectory() ? "the folder takes no new files" : reason + " '" + folder.getFullPathName() + "'";

    return "cannot write '" + shownName + "': " + reason;
}

bool OutputFile::open (juce::String& error)
{
    if (standardOutput)
    {
       #if JUCE_WINDOWS
        _setmode (_fileno (stdout), _O_BINARY);
       #endif
        stream = stdout;
        return true;
    }

   #if JUCE_WINDOWS
    regular = true;
    temporary = destination.getSiblingFile ("." + destination.getFileName() + ".part");
    DeleteFileW (wide (temporary));
    const auto fd = _wopen (wide (temporary), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0)
    {
        error = failure (temporary.getFullPathName(), errno);
        temporary = juce::File();
        return false;
    }
    stream = _fdopen (fd, "wb");
   #else
    const auto path = destination.getFullPathName();
    struct stat info;
    const auto exists = ::stat (path.toRawUTF8(), &info) == 0;
    regular = ! exists || S_ISREG (info.st_mode);

    if (! regular)
    {
        // A FIFO or a device: written in place, never replaced.
        stream = std::fopen (path.toRawUTF8(), "wb");
        if (stream == nullptr)
        {
            error = failure (path, errno);
            return false;
        }
        return true;
    }

    // Through a symbolic link, the file the link names is the one replaced.
    auto target = destination;
    if (exists)
    {
        char resolved[PATH_MAX];
        if (::realpath (path.toRawUTF8(), resolved) != nullptr)
            target = juce::File (juce::String::fromUTF8 (resolved));
    }
    destination = target;

    temporary = target.getSiblingFile ("." + target.getFileName() + ".part");
    ::unlink (temporary.getFullPathName().toRawUTF8());
    // O_EXCL: a link planted under the temporary name is not followed.
    const auto fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        error = failure (temporary.getFullPathName(), errno);
        temporary = juce::File();
        return false;
    }
    if (exists)
        (void) ::fchmod (fd, info.st_mode & 07777);
    stream = ::fdopen (fd, "wb");
   #endif

    if (stream == nullptr)
    {
        error = failure (temporary.getFullPathName(), errno);
        return false;
    }
    return true;
}

bool OutputFile::write (const void* data, size_t bytes, juce::String& error)
{
    if (std::fwrite (data, 1, bytes, stream) == bytes)
        return true;

    error = failure (shownName, errno);
    return false;
}

bool OutputFile::finish (juce::String& error)
{
    auto* s = std::exchange (stream, nullptr);
    const auto flushed = std::fflush (s) == 0 && std::ferror (s) == 0;
    const auto flushError = errno;
    const auto closed = standardOutput || std::fclose (s) == 0;
    const auto closeError = errno;

    if (! flushed || ! closed)
    {
        error = failure (shownName, ! flushed ? flushError : closeError);
        return false;
    }

    if (! regular)
        return true;

   #if JUCE_WINDOWS
    const auto moved = MoveFileExW (wide (temporary), wide (destination), MOVEFILE_REPLACE_EXISTING) != 0;
    const auto moveError = moved ? 0 : errnoFromWindows (GetLastError());
   #else
    const auto moved = std::rename (temporary.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0;
    const auto moveError = errno;
   #endif

    if (! moved)
    {
        error = failure (destination.getFullPathName(), moveError);
        return false; // the destructor removes the temporary file
    }

    temporary = juce::File();
    return true;
}

} // namespace corvane::render
