// sRGB <-> CIELAB (D65), enough to build and check palettes in even perceptual steps.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace colour {

struct Lab {
    double L, a, b;
};

inline double toLinear(double c)
{
    // Expects 0..1. The cut matches the one in toGamma: 0.04045 / 12.92 is about 0.0031308.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline double toGamma(double c)
{
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

// Each value is the sum of its matrix row in fromRgb, so white gives L = 100 and a = b = 0; change
// them only together with both matrices.
constexpr double kXn = 0.95047, kYn = 1.0, kZn = 1.08883;

inline double labF(double t)
{
    // Line and cube root meet at the cut, where both give 24 / 116.
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

inline double labFInverse(double f)
{
    const double t = f * f * f;
    // Tests the cube, so the branch matches the one labF took.
    return t > 216.0 / 24389.0 ? t : (116.0 * f - 16.0) * 27.0 / 24389.0;
}

// Relative luminance of an sRGB colour (0..255 channels), 0..1.
inline double luminance(int r, int g, int b)
{
    return 0.2126729 * toLinear(r / 255.0) + 0.7151522 * toLinear(g / 255.0) +
           0.0721750 * toLinear(b / 255.0);
}

inline Lab fromRgb(int r, int g, int b)
{
    const double R = toLinear(r / 255.0), G = toLinear(g / 255.0), B = toLinear(b / 255.0);
    const double X = 0.4124564 * R + 0.3575761 * G + 0.1804375 * B;
    const double Y = 0.2126729 * R + 0.7151522 * G + 0.0721750 * B;
    const double Z = 0.0193339 * R + 0.1191920 * G + 0.9503041 * B;
    const double fx = labF(X / kXn), fy = labF(Y / kYn), fz = labF(Z / kZn);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// The nearest sRGB colour, each channel clamped to 0..255.
inline std::array<int, 3> toRgb(const Lab& lab)
{
    // Reverses fromRgb's last step: L = 50 gives fy = 66 / 116, about 0.569, and Y about 0.184.
    const double fy = (lab.L + 16.0) / 116.0;
    const double fx = fy + lab.a / 500.0, fz = fy - lab.b / 200.0;
    const double X = kXn * labFInverse(fx), Y = kYn * labFInverse(fy), Z = kZn * labFInverse(fz);
    const double R = 3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z;
    const double G = -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z;
    const double B = 0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z;
    auto channel = [](double c) {
        // The inner clamp cuts off colours outside sRGB channel by channel, which can shift their
        // hue; the outer one absorbs rounding in toGamma.
        return static_cast<int>(std::lround(std::clamp(toGamma(std::clamp(c, 0.0, 1.0)), 0.0, 1.0) * 255.0));
    };
    return {channel(R), channel(G), channel(B)};
}

// Hue angle in degrees, 0..360.
inline double hue(const Lab& lab)
{
    const double h = std::atan2(lab.b, lab.a) * 180.0 / M_PI;
    // atan2 gives -180..180, so -90 becomes 270. Near grey, a and b are almost zero and the angle
    // means little.
    return h < 0 ? h + 360.0 : h;
}

}  // namespace colour
