// Circles by the midpoint walk: a thin outline, a band three pixels wide, and
// the copy of that band from one page to another. The walk, the band patterns
// and the fast and clipped paths live in circles_impl.h, shared by all three.
#include "circles_impl.h"

#include "raster.h"

void DrawCircle(const RowTable& rows, int32_t cx, int32_t cy, int32_t r, int32_t code)
{
    circles_impl::drawCircle<circles_impl::DefaultLanes>(rows, cx, cy, r, code);
}

void DrawThickCircle(const RowTable& rows, int32_t cx, int32_t cy, int32_t r,
                     int32_t centreCode, int32_t edgeCode)
{
    circles_impl::drawThickCircle<circles_impl::DefaultLanes>(rows, cx, cy, r, centreCode,
                                                              edgeCode);
}

void CopyThickCircle(const RowTable& src, const RowTable& dst, int32_t cx, int32_t cy,
                     int32_t r)
{
    circles_impl::copyThickCircle<circles_impl::DefaultLanes>(src, dst, cx, cy, r);
}
