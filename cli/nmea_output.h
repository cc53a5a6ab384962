// --nmea: the running scenario's sentences, as its simulated time passes:
// own ship's and the AIS of its ships (nav/scenario_feed.h), and the
// tracker's of each scan (nav/tracking_sentences.h) merged in time order.
// A file gathers them and is written whole when the run ends; UDP sends each
// at once as one datagram.
#pragma once

#include "options.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class ScenarioFeed;
class UdpSender;

class NmeaOutput {
public:
    // More would be held in memory than any sensible run makes: a run that
    // gets there stops rather than exhaust the machine's memory.
    static constexpr size_t kMaxFileBytes = size_t(1) << 30;

    // Does nothing without --nmea. Call once the scenario has started.
    explicit NmeaOutput(const Options& options);
    ~NmeaOutput();
    NmeaOutput(const NmeaOutput&) = delete;
    NmeaOutput& operator=(const NmeaOutput&) = delete;

    // The sentences due by the scenario's simulated time now. Throws
    // Exception when a file's would pass kMaxFileBytes.
    void sendDue();
    // A file is written now, whole, by the writer every output goes through
    // (and its FILE.part removed). Throws Exception when it cannot be; the
    // FILE.part then stays.
    void finish();

    // For a run that may be killed (the window): FILE.part is kept beside
    // the file, every sentence gathered added to it at least once a second,
    // so that a crash or kill -9 leaves all but the last second's. Says on
    // standard error, once, when it cannot be kept; the run goes on.
    void keepPartial();
    std::string partialName() const { return file_ + ".part"; }

private:
    void send(const std::vector<std::string>& sentences);

    std::unique_ptr<ScenarioFeed> feed_;
    struct Scan {
        double seconds;
        std::vector<std::string> lines;
    };
    std::deque<Scan> scans_;
    std::unique_ptr<UdpSender> udp_;
    void writePartial();

    std::string given_, file_, text_;
    bool sendFailed_ = false;
    int partial_ = -1;           // FILE.part, open while kept
    size_t partialBytes_ = 0;    // of text_ in it
    double partialAt_ = 0;       // the steady clock's seconds at its last write
};
