#include "safe_file.h"

#include "core.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary file beside the target that is closed and removed unless it
// was committed.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& folder)
    {
        static unsigned counter = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = folder + "/.tarnscope-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter++) + ".tmp";
            // Mode 0666 less the umask, as a file made in place would get.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0 || errno != EEXIST)
                return;
        }
    }
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!committed_ && !path_.empty())
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool opened() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Closes the file; false (with errno) when the last of its data failed.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void commit() { committed_ = true; }

private:
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
};

// Writing past the file-size limit raises SIGXFSZ, which would end the
// program without a word; while it is ignored the write fails with EFBIG
// instead, which is reported like any other write error.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &previous_);
    }
    ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &previous_, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction previous_ {};
};

bool writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

[[noreturn]] void cannotCreate(const std::string& fileName)
{
    throw Exception("Cannot create file " + fileName);
}

[[noreturn]] void cannotWrite(const std::string& fileName, int error)
{
    throw Exception("Cannot write file " + fileName + ": " + std::strerror(error));
}

}  // namespace

std::string replacementTarget(const std::string& name)
{
    std::string path = name;
    // As many links as the kernel itself follows before it calls it a loop.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::vector<char> buffer(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0 || static_cast<size_t>(length) >= buffer.size())
            return path;  // changed under us: the write will report what it finds
        const std::string link(buffer.data(), static_cast<size_t>(length));
        path = !link.empty() && link[0] == '/' ? link : folderOf(path) + "/" + link;
    }
    return {};
}

Replaceable mayReplace(const std::string& target)
{
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0)
        return Replaceable::Yes;  // nothing there to lose; creating it tells the rest
    if (!S_ISREG(info.st_mode))
        return Replaceable::NotAPlainFile;
    // The kernel's files (/proc, /sys) look plain but are windows on the
    // kernel: nothing may be renamed over them.
    struct statfs system {};
    if (::statfs(target.c_str(), &system) == 0 &&
        (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC))
        return Replaceable::NotAPlainFile;
    // The superuser passes every access check, but a file that nobody may
    // write was protected on purpose.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return Replaceable::WriteProtected;
    return Replaceable::Yes;
}

void replaceFile(const std::string& fileName, const void* data, size_t size)
{
    const std::string target = replacementTarget(fileName);
    if (target.empty() || mayReplace(target) != Replaceable::Yes)
        cannotCreate(fileName);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;

    TemporaryFile temp(folderOf(target));
    if (!temp.opened())
        cannotCreate(fileName);
    // A replaced file keeps its permissions, as it would if written in place.
    if (exists)
        ::fchmod(temp.fd(), existing.st_mode & 07777);
    {
        FileSizeSignalIgnored guard;
        if (!writeAll(temp.fd(), static_cast<const uint8_t*>(data), size))
            cannotWrite(fileName, errno);
        // A full disk may show only now, when the data reach it.
        if (::fsync(temp.fd()) != 0 || !temp.close())
            cannotWrite(fileName, errno);
    }
    // Whatever happens from here on, the name holds a complete file: the old
    // one or the new one.
    if (::rename(temp.path().c_str(), target.c_str()) != 0)
        cannotCreate(fileName);
    temp.commit();
}
