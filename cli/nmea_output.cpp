/*
 * Gathers the NMEA sentences a scenario run produces and passes them to one of two sinks: a text
 * buffer that ends up as a file, or a UDP sender. The tracker's listener only queues scans;
 * sendDue() drains that queue between steps of the feed, which keeps the two sources in time
 * order. Both sinks are fed through send(). In file mode, finish() must be called to write the
 * final file, since the destructor only closes the partial copy. Without a feed, the public calls
 * that send or write return at once.
 */
#include "nmea_output.h"

#include "core.h"
#include "nmea_udp.h"
#include "safe_file.h"
#include "scenario_feed.h"
#include "scenario_tracking.h"
#include "scenario_view.h"
#include "scene.h"
#include "sweep.h"
#include "tracking_sentences.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

NmeaOutput::NmeaOutput(const Options& options)
{
    if (!options.nmea || !ActiveScenario())
        return;
    given_ = options.nmea->given;
    file_ = options.nmea->file;
    // An empty file name means UDP, so whether udp_ is set tells the two modes apart from here on.
    if (file_.empty())
        udp_ = std::make_unique<UdpSender>(UdpTarget{options.nmea->host, options.nmea->port});
    feed_ = std::make_unique<ScenarioFeed>(ActiveScenario()->scene().world());
    // The tracker's sentences of each scan, merged into the feed's in time
    // order as they come due.
    if (ScenarioTracking* tracking = ActiveTracking()) {
        const int64_t startTime = ActiveScenario()->scene().scenario().startTime;
        tracking->setScanListener([this, startTime](const ScenarioTracking::Scan& scan) {
            scans_.push_back({scan.seconds, ScanSentences(scan, startTime)});
        });
    }
    sendDue();
}

NmeaOutput::~NmeaOutput()
{
    if (partial_ >= 0)
        ::close(partial_);
    // The listener captured this, so it must be cleared before the object goes.
    if (feed_ && ActiveTracking())
        ActiveTracking()->setScanListener({});
}

void NmeaOutput::sendDue()
{
    if (!feed_)
        return;
    // Each scan after the feed's seconds up to its time.
    while (!scans_.empty()) {
        // With a scan at 12.0 s and the clock at 12.4 s, the feed goes to 12.0, the scan's lines
        // follow, then the feed goes on to 12.4.
        send(feed_->advance(scans_.front().seconds));
        send(scans_.front().lines);
        scans_.pop_front();
    }
    send(feed_->advance(ActiveScenario()->simulatedSeconds()));
    if (partial_ >= 0 && steadySeconds() - partialAt_ >= 1)
        writePartial();
}

void NmeaOutput::keepPartial()
{
    if (!feed_ || udp_ || partial_ >= 0)
        return;
    // O_TRUNC drops what an earlier run left; O_NOFOLLOW makes the open fail if the name is a
    // symbolic link.
    partial_ = ::open(partialName().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (partial_ < 0) {
        std::fprintf(stderr, "tarnscope: --nmea '%s': cannot keep %s: %s (the log is written when the window closes)\n",
                     given_.c_str(), partialName().c_str(), std::strerror(errno));
        return;
    }
    partialAt_ = steadySeconds();
    writePartial();
}

// Whole sentences only: text_ holds nothing else.
void NmeaOutput::writePartial()
{
    partialAt_ = steadySeconds();
    // write() may take less than asked: if 300 of 500 bytes go, the next pass starts at offset 300
    // with 200 left.
    while (partialBytes_ < text_.size()) {
        const ssize_t n = ::write(partial_, text_.data() + partialBytes_, text_.size() - partialBytes_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::fprintf(stderr, "tarnscope: --nmea '%s': cannot add to %s: %s (the log is written when the window closes)\n",
                         given_.c_str(), partialName().c_str(), n < 0 ? std::strerror(errno) : "nothing written");
            ::close(partial_);
            // Back to -1, so sendDue() stops trying.
            partial_ = -1;
            return;
        }
        partialBytes_ += size_t(n);
    }
}

void NmeaOutput::send(const std::vector<std::string>& sentences)
{
    for (const std::string& sentence : sentences) {
        if (!udp_) {
            // Checked before appending; a total of exactly kMaxFileBytes still passes.
            if (text_.size() + sentence.size() > kMaxFileBytes)
                throw Exception("--nmea '" + file_ + "': the sentences of this run would pass " +
                                std::to_string(kMaxFileBytes >> 30) +
                                " GiB; nothing is written (send them to udp://HOST:PORT instead)");
            text_ += sentence;
            continue;
        }
        const std::string failure = udp_->send(sentence);
        // Said once; the run, and the sending, go on.
        if (!failure.empty() && !sendFailed_) {
            sendFailed_ = true;
            std::fprintf(stderr, "tarnscope: --nmea '%s': cannot send: %s (the run goes on)\n", given_.c_str(),
                         failure.c_str());
        }
    }
}

void NmeaOutput::finish()
{
    if (!feed_ || udp_)
        return;
    // Comes first: if it throws, the partial copy has not been removed.
    replaceFile(file_, text_.data(), text_.size());
    if (partial_ >= 0) {
        ::close(partial_);
        partial_ = -1;
        ::unlink(partialName().c_str());
    }
}
