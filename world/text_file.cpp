#include "text_file.h"

#include "scenario.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return text;
}

std::string ReadRegularFile(const std::string& path, size_t maxBytes, const std::string& tooLarge)
{
    const auto fail = [&](const std::string& what) { throw ScenarioError(OneLine(path + ": " + what)); };
    const auto unreadable = [&] {
        const int error = errno;
        fail(std::string("cannot be read: ") + std::strerror(error));
    };
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        unreadable();
    if (!S_ISREG(info.st_mode))
        fail("not a regular file");
    // Non-blocking in case the name was swapped for a FIFO since the check.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        unreadable();
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        fail("not a regular file");
    if (static_cast<uintmax_t>(info.st_size) > maxBytes)
        fail(tooLarge);
    // The size may change while reading: the buffer grows as needed, but to
    // at most one byte more than allowed, enough to know the file is too large.
    std::string text(static_cast<size_t>(info.st_size) + 1, '\0');
    size_t got = 0;
    for (;;) {
        if (got == text.size()) {
            if (text.size() > maxBytes)
                break;
            text.resize(std::min(text.size() * 2, maxBytes + 1));
        }
        const ssize_t r = ::read(fd, text.data() + got, text.size() - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            unreadable();
        if (r == 0)
            break;
        got += static_cast<size_t>(r);
    }
    if (got > maxBytes)
        fail(tooLarge);
    text.resize(got);
    return text;
}
