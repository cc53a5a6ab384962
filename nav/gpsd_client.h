// A live feed from gpsd: own ship's GNSS and gyro and the AIS receiver's
// traffic, as raw NMEA 0183 (gpsd's watch with WATCH_ENABLE | WATCH_NMEA),
// read by the same NmeaInput as a recorded log. Raw sentences rather than
// gpsd's JSON so that every AIS line goes through our own reassembly,
// checksum and value checks, exactly as a log's do.
//
// libgps opens the connection and sends the watch; the socket is then read
// here, without blocking, from the caller's own tick. The connection is made
// on a thread of its own (a host name lookup or a connect to a host that
// does not answer can take minutes), so poll never waits. gpsd not running,
// a refused or lost connection, or a gpsd that stays silent give one line of
// status and a new attempt every few seconds. The feed is hostile input:
// lines are bounded (nmea_log.h), at most kGpsdBytesPerPoll are read per
// poll, and gpsd's own JSON replies are skipped.
#pragma once

#include "gpsd_address.h"
#include "nmea_log.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

constexpr size_t kGpsdBytesPerPoll = 64 * 1024;

class GpsdClient {
public:
    // Nothing happens before the first poll. retrySeconds: the wait after a
    // failed or lost connection; silentSeconds: a connection that brings
    // nothing for that long is given up and made again.
    explicit GpsdClient(GpsdAddress address, double retrySeconds = 5, double silentSeconds = 15);
    ~GpsdClient();
    GpsdClient(const GpsdClient&) = delete;
    GpsdClient& operator=(const GpsdClient&) = delete;

    // Called from the caller's tick with the time now (UTC seconds, which
    // also stamps the events). Starts a connection when one is due, takes
    // one that has come up, and reads what has arrived, passing the events
    // of its lines to sink. Never blocks, never throws.
    void poll(double now, const std::function<void(const NavEvent&)>& sink);

    // One line for the user: connecting, connected, or why not and when the
    // next attempt comes.
    const std::string& status() const { return status_; }
    bool connected() const { return fd_ >= 0; }
    // Connections tried so far.
    int attempts() const { return attempts_; }
    const NmeaInputCounts& counts() const { return input_.counts(); }

    // A connection, as the thread that makes it and the client share it.
    struct Attempt;

private:
    void startAttempt(double now);
    void takeAttempt(double now);
    void drop(double now, const std::string& why);
    void read(double now, const std::function<void(const NavEvent&)>& sink);

    GpsdAddress address_;
    std::string name_;  // "gpsd at localhost:2947"
    double retrySeconds_, silentSeconds_;
    std::shared_ptr<Attempt> attempt_;  // a connection being made
    std::shared_ptr<Attempt> open_;     // the connection in use (owns libgps's handle)
    int fd_ = -1;
    double nextAttempt_ = -1e300;
    double lastData_ = 0;
    double lastPoll_ = -1e300;
    int attempts_ = 0;
    std::string status_;
    NmeaLineSplitter splitter_;
    NmeaInput input_;
};
