#include "gpsd_client.h"

#include "nmea_udp.h"

#include <gps.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <system_error>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// One connection: libgps's handle, made on a thread of its own. The thread
// and the client share it; whichever lets go of it last closes it, so a
// client destroyed while a connect still hangs leaves nothing behind.
struct GpsdClient::Attempt {
    std::mutex mutex;
    bool done = false;
    bool opened = false;
    std::string error;
    gps_data_t data{};

    ~Attempt()
    {
        if (opened)
            gps_close(&data);
    }
};

namespace {

void connectNow(const std::shared_ptr<GpsdClient::Attempt>& attempt, const std::string& host, uint16_t port)
{
    // libgps writes the watch with a plain write: a gpsd that has just gone
    // must give this thread EPIPE, not end the program with SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    // The handle is large: it is filled here, not on the stack.
    auto data = std::make_unique<gps_data_t>();
    std::memset(data.get(), 0, sizeof(gps_data_t));
    std::string error;
    bool opened = false;
    const std::string service = std::to_string(port);
    if (gps_open(host.c_str(), service.c_str(), data.get()) != 0) {
        const int code = errno;
        error = "cannot connect (";
        error += code < 0 ? gps_errstr(code) : std::strerror(code);
        error += ')';
    } else {
        opened = true;
        if (gps_stream(data.get(), WATCH_ENABLE | WATCH_NMEA, nullptr) < 0) {
            error = "cannot ask for its NMEA sentences (";
            error += std::strerror(errno);
            error += ')';
        }
    }
    std::lock_guard<std::mutex> lock(attempt->mutex);
    attempt->data = *data;
    attempt->opened = opened;
    attempt->error = error;
    attempt->done = true;
}

}  // namespace

GpsdClient::GpsdClient(GpsdAddress address, double retrySeconds, double silentSeconds)
    : address_(std::move(address)), retrySeconds_(retrySeconds), silentSeconds_(silentSeconds)
{
    name_ = "gpsd at ";
    name_ += FormatGpsdAddress(address_);
    status_ = name_;
    status_ += ": not connected yet";
}

GpsdClient::~GpsdClient()
{
    // A connect still under way finishes on its own thread and closes what
    // it opened once the last holder lets go.
    attempt_.reset();
    open_.reset();
}

void GpsdClient::startAttempt(double now)
{
    ++attempts_;
    attempt_ = std::make_shared<Attempt>();
    status_ = name_;
    status_ += ": connecting";
    try {
        std::thread(connectNow, attempt_, address_.host, address_.port).detach();
    } catch (const std::system_error& error) {
        attempt_.reset();
        drop(now, std::string("cannot start connecting (") + error.what() + ")");
    }
}

void GpsdClient::takeAttempt(double now)
{
    std::shared_ptr<Attempt> attempt;
    {
        std::lock_guard<std::mutex> lock(attempt_->mutex);
        if (!attempt_->done)
            return;
    }
    attempt.swap(attempt_);
    if (!attempt->error.empty()) {
        drop(now, attempt->error);
        return;  // the attempt closes its handle when it goes
    }
    const int fd = attempt->data.gps_fd;
    const int flags = ::fcntl(fd, F_GETFL);
    if (fd < 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        drop(now, "cannot read its socket");
        return;
    }
    open_ = std::move(attempt);
    fd_ = fd;
    lastData_ = now;
    splitter_.reset();
    status_ = name_;
    status_ += ": connected";
}

void GpsdClient::drop(double now, const std::string& why)
{
    open_.reset();  // closes the connection
    fd_ = -1;
    nextAttempt_ = now + retrySeconds_;
    status_ = name_;
    status_ += ": ";
    status_ += why;
    char retry[64];
    std::snprintf(retry, sizeof retry, "; trying again every %g s", retrySeconds_);
    status_ += retry;
}

void GpsdClient::read(double now, const std::function<void(const NavEvent&)>& sink)
{
    char buffer[4096];
    size_t total = 0;
    while (total < kGpsdBytesPerPoll) {
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0) {
            drop(now, "closed the connection");
            return;
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                drop(now, std::string("lost the connection (") + std::strerror(errno) + ")");
                return;
            }
            break;
        }
        total += static_cast<size_t>(got);
        lastData_ = now;
        std::string_view bytes(buffer, static_cast<size_t>(got));
        uint64_t tooLong = splitter_.tooLong();
        while (splitter_.take(bytes)) {
            const std::string& line = splitter_.line();
            // gpsd's own replies (version, devices, the watch) are JSON.
            if (!line.empty() && line.front() == '{')
                continue;
            if (std::optional<NavEvent> event = input_.feedLine(line, now))
                sink(*event);
        }
        for (; tooLong < splitter_.tooLong(); ++tooLong)
            input_.countTooLong();
    }
    if (now - lastData_ > silentSeconds_) {
        char why[64];
        std::snprintf(why, sizeof why, "silent for %g s", silentSeconds_);
        drop(now, why);
    }
}

void GpsdClient::poll(double now, const std::function<void(const NavEvent&)>& sink)
{
    if (!std::isfinite(now))
        return;
    // A clock set back must not put the next attempt far off.
    if (now < lastPoll_) {
        nextAttempt_ = std::min(nextAttempt_, now);
        lastData_ = std::min(lastData_, now);
    }
    lastPoll_ = now;
    if (attempt_)
        takeAttempt(now);
    if (fd_ >= 0)
        read(now, sink);
    else if (!attempt_ && now >= nextAttempt_)
        startAttempt(now);
}
