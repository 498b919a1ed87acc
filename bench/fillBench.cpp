// FillPolygon against cairo filling the same polygons (points / 6, even-odd,
// default antialiasing) into an RGB24 image surface over the same buffer;
// and FillPolygonWithin tile rows against FillPolygon.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "fill.h"

namespace lumenface::bench {
namespace {

// Each timing function sets up its own picture and surface before the loop, so an iteration times
// only the filling of a case's polygons, one after another. The initialiser at the end builds the
// cases at two screen sizes and registers each function with them, in pairs named ours and peer.
// Polygon points are in sixths of a pixel, which both fills have to be told. The picture is not
// restored between iterations, so later ones paint over earlier results.
struct TFillCase {
    std::string Name;
    std::int32_t Width, Height;
    std::vector<TPolygon> Polygons;
};

void FillOurs(benchmark::State& State, const TFillCase& Case) {
    auto Pixels = TestPicture(Case.Width, Case.Height);
    const TPixelSurface S{Pixels.data(), Case.Width, Case.Height, Case.Width};
    for (auto _ : State) {
        for (const auto& P : Case.Polygons)
            FillPolygon(S, P.data(), std::int32_t(P.size()), RGB(255, 160, 40), 6);
        benchmark::ClobberMemory();
    }
}

void FillCairo(benchmark::State& State, const TFillCase& Case) {
    auto Pixels = TestPicture(Case.Width, Case.Height);
    // Cairo draws straight into Pixels, which must outlive the surface. Its stride is in bytes,
    // 1920 * 4 = 7680 for the smaller size, where TPixelSurface takes 1920.
    cairo_surface_t* Surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(Pixels.data()), CAIRO_FORMAT_RGB24, Case.Width,
        Case.Height, Case.Width * 4);
    cairo_t* Cr = cairo_create(Surface);
    cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgb(Cr, 1.0, 160 / 255.0, 40 / 255.0);
    for (auto _ : State) {
        for (const auto& P : Case.Polygons) {
            // Dividing by 6.0 keeps the fraction: a coordinate of 9 becomes 1.5 pixels. P[0] needs
            // a polygon with at least one point.
            cairo_move_to(Cr, P[0].X / 6.0, P[0].Y / 6.0);
            for (std::size_t i = 1; i < P.size(); ++i) cairo_line_to(Cr, P[i].X / 6.0, P[i].Y / 6.0);
            cairo_close_path(Cr);
            // Filling also clears the path, so each polygon is filled alone and overlapping ones
            // don't cancel under the even-odd rule.
            cairo_fill(Cr);
        }
        cairo_surface_flush(Surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
}

// The same polygons filled within runs of 16-pixel tile rows covering the
// surface, as a frame drawn in part plays them back (ours), against one
// fill over the whole surface (peer): what the runs cost beyond the pixels.
std::vector<TRect> TileRows(std::int32_t Width, std::int32_t Height) {
    std::vector<TRect> Runs;
    // The last run is cut at the surface's edge: a height of 1080 gives 68 runs, the last from
    // 1072 to 1080.
    for (std::int32_t y = 0; y < Height; y += 16) Runs.push_back({0, y, Width, std::min(y + 16, Height)});
    return Runs;
}

void FillWithinRuns(benchmark::State& State, const TFillCase& Case) {
    auto Pixels = TestPicture(Case.Width, Case.Height);
    const TPixelSurface S{Pixels.data(), Case.Width, Case.Height, Case.Width};
    const std::vector<TRect> Runs = TileRows(Case.Width, Case.Height);
    for (auto _ : State) {
        for (const auto& P : Case.Polygons)
            FillPolygonWithin(S, Runs, P.data(), std::int32_t(P.size()), RGB(255, 160, 40), 6);
        benchmark::ClobberMemory();
    }
}

// Initialising this constant registers the benchmarks before main runs.
const bool Registered = [] {
    static std::vector<TFillCase> Cases;
    for (auto [W, H] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        const std::string Size = std::to_string(W) + "x" + std::to_string(H);
        Cases.push_back({"Fill/AnalogHands_03:00:00/" + Size, W, H, AnalogHands(W, H, 3, 0, 0)});
        Cases.push_back({"Fill/AnalogHands_10:10:30/" + Size, W, H, AnalogHands(W, H, 10, 10, 30)});
        Cases.push_back({"Fill/Segments_88:88/" + Size, W, H, SevenSegment8888(W, H)});
    }
    for (const auto& c : Cases) {
        benchmark::RegisterBenchmark((c.Name + "/ours").c_str(), FillOurs, c)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((c.Name + "/peer").c_str(), FillCairo, c)->Unit(benchmark::kMicrosecond);
    }
    for (const auto& c : Cases) {
        // Swaps the part before the first slash: Fill/Segments_88:88/1920x1080 becomes
        // FillWithinTileRows/Segments_88:88/1920x1080.
        const std::string Name = "FillWithinTileRows" + c.Name.substr(c.Name.find('/'));
        benchmark::RegisterBenchmark((Name + "/ours").c_str(), FillWithinRuns, c)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((Name + "/peer").c_str(), FillOurs, c)->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
}  // namespace lumenface::bench
