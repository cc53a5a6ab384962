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

#include <cstdio>

NmeaOutput::NmeaOutput(const Options& options)
{
    if (!options.nmea || !ActiveScenario())
        return;
    given_ = options.nmea->given;
    file_ = options.nmea->file;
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
    if (feed_ && ActiveTracking())
        ActiveTracking()->setScanListener({});
}

void NmeaOutput::sendDue()
{
    if (!feed_)
        return;
    // Each scan after the feed's seconds up to its time.
    while (!scans_.empty()) {
        send(feed_->advance(scans_.front().seconds));
        send(scans_.front().lines);
        scans_.pop_front();
    }
    send(feed_->advance(ActiveScenario()->simulatedSeconds()));
}

void NmeaOutput::send(const std::vector<std::string>& sentences)
{
    for (const std::string& sentence : sentences) {
        if (!udp_) {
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

void NmeaOutput::finish() const
{
    if (feed_ && !udp_)
        replaceFile(file_, text_.data(), text_.size());
}
