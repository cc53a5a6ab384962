// The operator's three knobs, gain, sea and rain, as the window and the
// scenario file set them. What they do to the video is the receiver's
// business (receiver.h): gain moves the display threshold, sea lowers the
// receiver's gain near the radar (sensitivity time control), rain
// differentiates the video along the range (fast time constant). The beam's
// reveal shows whatever the receiver let through.
#pragma once

struct OperatorControls {
    int gain = 50;  // 0 .. 100
    int sea = 0;    // 0 .. 100, sensitivity time control
    int rain = 0;   // 0 .. 100, fast time constant
    bool operator==(const OperatorControls&) const = default;
};

// A control's value after a step of delta, kept within 0 .. 100.
int StepControl(int value, int delta);
