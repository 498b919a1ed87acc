// BlurSpans against single-threaded cv::blur (zero constant border, the same
// pixels), the glow cache against BlurSpans, and ScaleRects against memcpy of
// the same bytes.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

#include "BenchUtil.h"
#include "FX.h"
#include "Region.h"
#include "fill.h"

namespace lumenface::bench {
namespace {

constexpr std::int32_t FrameW = 1920, FrameH = 1080;
const TRect Square{100, 40, 1100, 1040};  // 1000 x 1000 pixels

enum class TPasses { Rows, Columns, Both };

std::int64_t Area(const std::vector<TRect>& v) {
    std::int64_t a = 0;
    for (const auto& r : v) a += std::int64_t(r.Right - r.Left) * (r.Bottom - r.Top);
    return a;
}

std::vector<TRect> Exchanged(const std::vector<TRect>& v) {
    std::vector<TRect> e;
    for (const auto& r : v) e.push_back({r.Top, r.Left, r.Bottom, r.Right});
    return e;
}

// The rectangles of a pixel set as region data gives them: runs of each
// line, with consecutive lines of identical runs merged into one band.
// Exchanged: lines are columns and the rectangles have x and y exchanged.
template <typename TInside>
std::vector<TRect> Banded(std::int32_t W, std::int32_t H, TInside Inside, bool Exchanged) {
    const std::int32_t Lines = Exchanged ? W : H, Length = Exchanged ? H : W;
    std::vector<TRect> Out;
    std::vector<std::pair<std::int32_t, std::int32_t>> Prev, Cur;
    std::size_t BandStart = 0;
    for (std::int32_t l = 0; l <= Lines; ++l) {
        Cur.clear();
        for (std::int32_t i = 0; l < Lines && i < Length;) {
            auto In = [&](std::int32_t k) { return Exchanged ? Inside(l, k) : Inside(k, l); };
            if (!In(i)) { ++i; continue; }
            std::int32_t e = i;
            while (e < Length && In(e)) ++e;
            Cur.push_back({i, e});
            i = e;
        }
        if (l > 0 && Cur == Prev && !Cur.empty()) {
            for (std::size_t k = BandStart; k < Out.size(); ++k) Out[k].Bottom = l + 1;
            continue;
        }
        BandStart = Out.size();
        for (auto [a, b] : Cur) Out.push_back({a, l, b, l + 1});
        Prev = Cur;
    }
    return Out;
}

// The area an analog frame at 1920 x 1080 with glow 25 records: every dot's
// and hand's box widened by the margin 32, over the last 20 frames (the
// second hand moves each second), read back as one rectangle per row run.
std::vector<TRect> AnalogRecordedRows() {
    std::vector<std::uint32_t> Mask(std::size_t(FrameW) * FrameH, 0);
    const TPixelSurface S{Mask.data(), FrameW, FrameH, FrameW};
    const auto [X, Y, R] = AnalogPlace(FrameW, FrameH);
    const std::int32_t M = 32;
    auto Box = [&](std::int32_t x, std::int32_t y, std::int32_t rx, std::int32_t ry) {
        const TPoint P[] = {{x - rx, y - ry}, {x + rx, y - ry}, {x + rx, y + ry}, {x - rx, y + ry}};
        FillPolygon(S, P, 4, 0xFFFFFF, 1);
    };
    for (int i = 0; i < 60; ++i) {
        const TPoint C = DotCentre(X, Y, R, i, 60);
        Box(C.X, C.Y, M + (i % 5 ? R / 50 : R / 25), M + (i % 5 ? R / 50 : R / 25));
    }
    for (int f = 0; f < 20; ++f)
        for (const std::array<TPoint, 4>& P : AnalogHandBoxes(FrameW, FrameH, TimeOfDay(10, 10, 30 + f / 5), M))
            FillPolygon(S, P.data(), 4, 0xFFFFFF, 1);
    return Banded(FrameW, FrameH, [&](std::int32_t x, std::int32_t y) {
        return Mask[std::size_t(y) * FrameW + x] != 0;
    }, false);
}

std::vector<TRect> ColumnsOf(const std::vector<TRect>& Rows) {
    // The same pixel set banded by columns, x and y exchanged.
    std::vector<std::uint8_t> Mask(std::size_t(FrameW) * FrameH, 0);
    for (const auto& r : Rows)
        for (std::int32_t y = r.Top; y < r.Bottom; ++y)
            for (std::int32_t x = r.Left; x < r.Right; ++x) Mask[std::size_t(y) * FrameW + x] = 1;
    return Banded(FrameW, FrameH, [&](std::int32_t x, std::int32_t y) {
        return Mask[std::size_t(y) * FrameW + x] != 0;
    }, true);
}

TRect Bounds(const std::vector<TRect>& v) {
    TRect b{FrameW, FrameH, 0, 0};
    for (const auto& r : v)
        b = {std::min(b.Left, r.Left), std::min(b.Top, r.Top), std::max(b.Right, r.Right),
             std::max(b.Bottom, r.Bottom)};
    return b;
}

struct TBlurCase {
    std::vector<TRect> Rows, Cols;
    std::int32_t Radius;
    TPasses Passes;
    bool Sparse = false;  // the drawn analog face on black instead of a full picture
};

// The pixels of the rectangles copied from one frame to another.
void CopyRects(std::vector<std::uint32_t>& To, const std::vector<std::uint32_t>& From,
               const std::vector<TRect>& Rects) {
    for (const auto& r : Rects)
        for (std::int32_t y = r.Top; y < r.Bottom; ++y)
            std::memcpy(To.data() + std::size_t(y) * FrameW + r.Left,
                        From.data() + std::size_t(y) * FrameW + r.Left, std::size_t(r.Right - r.Left) * 4);
}

// Each iteration blurs the same picture: the pixels under the case's area
// are put back, untimed, before the next one (repeated blurs would otherwise
// darken the picture and change what is measured).
void BlurOurs(benchmark::State& State, const TBlurCase& c, bool Sparse) {
    const auto Original = Sparse ? AnalogFacePicture(FrameW, FrameH, 33) : TestPicture(FrameW, FrameH);
    auto Pixels = Original;
    const TPixelSurface S{Pixels.data(), FrameW, FrameH, FrameW};
    const bool Rows = c.Passes != TPasses::Columns, Cols = c.Passes != TPasses::Rows;
    for (auto _ : State) {
        BlurSpans(S, c.Rows.data(), Rows ? std::int32_t(c.Rows.size()) : 0, c.Radius, c.Cols.data(),
                  Cols ? std::int32_t(c.Cols.size()) : 0, c.Radius);
        benchmark::ClobberMemory();
        State.PauseTiming();
        CopyRects(Pixels, Original, c.Rows);
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * Area(Rows ? c.Rows : c.Cols));
}

// cv::blur over the bounding rectangle of the case's area, isolated from the
// pixels around it, with a zero border.
void BlurOpenCV(benchmark::State& State, const TBlurCase& c) {
    cv::setNumThreads(1);
    auto Pixels = TestPicture(FrameW, FrameH);
    cv::Mat Frame(FrameH, FrameW, CV_8UC4, Pixels.data());
    const TRect b = Bounds(c.Rows);
    cv::Mat Roi = Frame(cv::Rect(b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top));
    const int D = 2 * c.Radius + 1;
    const cv::Size K = c.Passes == TPasses::Rows ? cv::Size(D, 1)
                       : c.Passes == TPasses::Columns ? cv::Size(1, D) : cv::Size(D, D);
    for (auto _ : State) {
        cv::blur(Roi, Roi, K, cv::Point(-1, -1), cv::BORDER_CONSTANT | cv::BORDER_ISOLATED);
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * std::int64_t(Roi.rows) * Roi.cols);
}

void ScaleOurs(benchmark::State& State, const std::vector<TRect>& Rects) {
    auto Pixels = TestPicture(FrameW, FrameH);
    const TPixelSurface S{Pixels.data(), FrameW, FrameH, FrameW};
    for (auto _ : State) {
        ScaleRects(S, Rects.data(), std::int32_t(Rects.size()), 100, 150);
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * Area(Rects));
}

void ScaleMemcpy(benchmark::State& State, const std::vector<TRect>& Rects) {
    auto Pixels = TestPicture(FrameW, FrameH);
    auto Other = TestPicture(FrameW, FrameH);
    for (auto _ : State) {
        CopyRects(Pixels, Other, Rects);
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * Area(Rects));
}

const bool Registered = [] {
    static std::vector<std::pair<std::string, TBlurCase>> Cases;
    const std::vector<TRect> Sq{Square};
    for (int r : {16, 64}) {
        const std::string R = "/r" + std::to_string(r);
        Cases.push_back({"Blur/Square1000_rows" + R, {Sq, Exchanged(Sq), r, TPasses::Rows}});
        Cases.push_back({"Blur/Square1000_columns" + R, {Sq, Exchanged(Sq), r, TPasses::Columns}});
        Cases.push_back({"Blur/Square1000_both" + R, {Sq, Exchanged(Sq), r, TPasses::Both}});
    }
    static const std::vector<TRect> FrameRows = AnalogRecordedRows();
    static const std::vector<TRect> FrameCols = ColumnsOf(FrameRows);
    Cases.push_back({"Blur/AnalogFrame1080_glow25/r16", {FrameRows, FrameCols, 16, TPasses::Both}});
    Cases.push_back({"Blur/AnalogFrame1080_glow25_rows/r16", {FrameRows, FrameCols, 16, TPasses::Rows}});
    Cases.push_back({"Blur/AnalogFrame1080_glow25_columns/r16", {FrameRows, FrameCols, 16, TPasses::Columns}});
    Cases.push_back({"Blur/AnalogFace1080_glow25/r16", {FrameRows, FrameCols, 16, TPasses::Both, true}});
    Cases.push_back({"Blur/AnalogFace1080_glow25_rows/r16", {FrameRows, FrameCols, 16, TPasses::Rows, true}});
    Cases.push_back({"Blur/AnalogFace1080_glow25_columns/r16", {FrameRows, FrameCols, 16, TPasses::Columns, true}});
    for (const auto& [Name, c] : Cases) {
        benchmark::RegisterBenchmark((Name + "/ours").c_str(), BlurOurs, c, c.Sparse)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((Name + "/peer").c_str(), BlurOpenCV, c)->Unit(benchmark::kMicrosecond);
    }
    static const std::vector<std::pair<std::string, std::vector<TRect>>> Scales{
        {"Scale/Square1000", Sq}, {"Scale/AnalogFrame1080_glow25", FrameRows}};
    for (const auto& [Name, v] : Scales) {
        benchmark::RegisterBenchmark((Name + "/ours").c_str(), ScaleOurs, v)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((Name + "/peer").c_str(), ScaleMemcpy, v)->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
}  // namespace lumenface::bench
