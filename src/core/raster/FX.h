// Raster effects on the frame buffer: the box blur behind the glow and the
// channel scaling behind the afterglow.
#pragma once

#include <cstdint>
#include <memory>

#include "SimdPath.h"
#include "Types.h"

namespace lumenface {

// What BlurSpans works in. A caller that blurs frame after frame keeps one,
// so that a blur allocates only where its spans reach further than before.
class TBlurBuffers {
public:
    TBlurBuffers();
    ~TBlurBuffers();
    TBlurBuffers(const TBlurBuffers&) = delete;
    TBlurBuffers& operator=(const TBlurBuffers&) = delete;

    struct TScratch;
    std::unique_ptr<TScratch> Scratch;  // made on the first blur
    // The instruction set the blurs through these buffers run on; one that
    // CanRun refuses gets the nearest it allows.
    TSimdPath Path = BestSimdPath();
    // The blurs in 16-bit lanes run both passes in bands of BandRows rows
    // (the rows, then the columns as far as those rows allow), so that each
    // band's rows are still in the cache when the columns read them; up to
    // OneBandBytes of rows, the area stays in the last-level cache anyway
    // and one band of all rows costs less: at 1920 x 1080 bands were 5 to
    // 10 % slower than one, at 3840 x 2160 30 % faster (tools/bench,
    // Kernel/Blur_glow100).
    std::int32_t BandRows = 32;
    std::int64_t OneBandBytes = std::int64_t(16) << 20;
};

// Blurs, in place, every row span of RowRects with RowRadius, then every
// column span of ColRects (x and y exchanged) with ColRadius.
void BlurSpans(const TPixelSurface& Surface, const TRect* RowRects, std::int32_t RowCount,
               std::int32_t RowRadius, const TRect* ColRects, std::int32_t ColCount,
               std::int32_t ColRadius);
// The same, working in the caller's buffers.
void BlurSpans(const TPixelSurface& Surface, const TRect* RowRects, std::int32_t RowCount,
               std::int32_t RowRadius, const TRect* ColRects, std::int32_t ColCount,
               std::int32_t ColRadius, TBlurBuffers& Buffers);

// Box filter of one span of Length adjacent pixels, as BlurSpans filters a
// surface of that one row (through the same kernels). LineBuffer must not
// be null; the blur keeps its own buffers and does not write it.
void BoxBlurRow(std::uint32_t* First, std::uint32_t* LineBuffer, std::int32_t Length,
                std::int32_t Radius);
// Box filter of one vertical span whose pixels lie Stride pixels apart, as
// BlurSpans filters a surface of that one column; LineBuffer as above.
void BoxBlurColumn(std::uint32_t* First, std::int32_t Stride, std::uint32_t* LineBuffer,
                   std::int32_t Length, std::int32_t Radius);

// Every channel of Count pixels becomes channel * Num / Den (unsigned, truncated).
void ScalePixels(std::uint32_t* Pixels, std::uint32_t Count, std::uint32_t Num, std::uint32_t Den);
// ScalePixels over every row of every rectangle.
void ScaleRects(const TPixelSurface& Surface, const TRect* Rects, std::int32_t Count,
                std::uint32_t Num, std::uint32_t Den);
// The same on the given instruction set (as TBlurBuffers::Path).
void ScaleRects(const TPixelSurface& Surface, const TRect* Rects, std::int32_t Count,
                std::uint32_t Num, std::uint32_t Den, TSimdPath Path);

}  // namespace lumenface
