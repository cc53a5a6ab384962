// A private gpsd for the tests: a free port on the loopback and gpsfake
// (package gpsd-clients) feeding a log of ours to a gpsd of its own there.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

// A port on the loopback nobody listens on (bound, read, let go).
inline uint16_t freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(s);
    return ntohs(a.sin_port);
}

// gpsfake (gpsd-clients) runs a private gpsd on a free port and feeds it a
// log of ours, every interval seconds a line; gpsd itself drops lines with a
// bad checksum. Killed with its gpsd when it goes.
class Gpsfake {
public:
    Gpsfake(const std::string& log, uint16_t port, const char* interval = "0.02")
    {
        // Its gpsd is a grandchild: adopted here if gpsfake goes first.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        const std::string portText = std::to_string(port);
        std::vector<std::string> args = {"gpsfake", "-q", "-P", portText, "-c", interval, log};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&pid_, "gpsfake", nullptr, &attr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attr);
    }
    ~Gpsfake()
    {
        if (pid_ <= 0)
            return;
        ::kill(-pid_, SIGKILL);  // its process group: gpsfake and its gpsd
        while (::waitpid(-pid_, nullptr, 0) > 0 || errno == EINTR) {
        }
    }
    bool started() const { return pid_ > 0; }
    // Still running (not ended at once for want of something).
    bool running() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

