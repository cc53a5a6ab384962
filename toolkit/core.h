// The small types every part of the toolkit layer and the program share: the
// root object, the toolkit's error type and colours. No Qt type appears here.
#pragma once

#include <cstdint>
#include <stdexcept>

class TObject {
public:
    virtual ~TObject() = default;
};

// The error type of the toolkit; its message is what the error report shows.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A colour as 0x00BBGGRR, or one of the system colours below.
using TColor = int32_t;
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

// A rectangle in pixels: Left and Top inside it, Right and Bottom just
// outside.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};
