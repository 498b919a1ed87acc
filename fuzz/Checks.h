// The checks behind the fuzz targets. Each takes one input, runs the code
// under test on it and compares with a plain model of its rules; it returns
// what went wrong, or an empty text. The fuzz targets abort on a fault; the
// native tests run the same checks over the seed corpus and over every input
// a fuzz run has kept (fuzz/regressions).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lumenface::fuzz {

using TBytes = std::span<const std::uint8_t>;
using TCheck = std::string (*)(TBytes input);

// FillPolygon against the reference fill on a surface with a guard band.
std::string CheckFill(TBytes input);
// A program of region operations against the bitmap model.
std::string CheckRegion(TBytes input);
// A polygon with any 32-bit vertices against the centre rule and the limit.
std::string CheckPolygonLimits(TBytes input);
// ParseHandle and ParseCommandLine against a plain reading of their rules.
std::string CheckCommandLine(TBytes input);
// The settings file read, saved and read again through the file store.
std::string CheckSettingsFile(TBytes input);
// The snapshot tool's options against a plain reading of their rules.
std::string CheckSnapOptions(TBytes input);
// Frames drawn in part against a twin's drawn whole, frame by frame.
std::string CheckFrames(TBytes input);

}  // namespace lumenface::fuzz
