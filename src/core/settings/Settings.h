// The six user settings of the clock and the store they live in.
#pragma once

#include <cstdint>
#include <memory>

#include "Types.h"

namespace lumenface {

// The faces by the value the store keeps for each.
enum class TFaceKind : std::int32_t { Analog = 0, SevenSegment = 1, Text = 2 };

constexpr std::int32_t StoredFaceKind(TFaceKind kind) { return static_cast<std::int32_t>(kind); }

// The face a stored FaceKind shows: any value but those of the seven-segment
// and text faces (a hand-edited store may hold one) shows the analog face.
constexpr TFaceKind FaceKindOf(std::int32_t stored) {
    switch (stored) {
        case StoredFaceKind(TFaceKind::SevenSegment): return TFaceKind::SevenSegment;
        case StoredFaceKind(TFaceKind::Text): return TFaceKind::Text;
        default: return TFaceKind::Analog;
    }
}

struct TClockSettings {
    std::int32_t FaceKind;   // a TFaceKind's stored value, kept as read (FaceKindOf tells the face)
    bool DisplayDate;
    bool DisplaySeconds;
    std::int32_t Glow;       // 0..100 from the dialog; the store does not check
    std::int32_t Afterglow;  // likewise
    COLORREF Color;
    friend bool operator==(const TClockSettings&, const TClockSettings&) = default;
};

// An open store key for reading; closed when destroyed.
class TSettingsReader {
public:
    virtual ~TSettingsReader() = default;
    // The value's 4 bytes as a little-endian 32-bit integer; false when the
    // value is missing, longer than 4 bytes, or cannot be read.
    virtual bool Query(const char* name, std::uint32_t& value) = 0;
};

// An open store key for writing; closed (and, where the store needs it,
// committed) when destroyed.
class TSettingsWriter {
public:
    virtual ~TSettingsWriter() = default;
    virtual void Set(const char* name, std::uint32_t value) = 0;
};

// A per-user store of named 32-bit values: the registry key
// "Software\Varnholt\Lumenface" on Windows, a small file elsewhere.
class TSettingsStore {
public:
    virtual ~TSettingsStore() = default;
    // nullptr when the key cannot be opened.
    virtual std::unique_ptr<TSettingsReader> OpenForRead() = 0;
    // nullptr when the key cannot be created or opened.
    virtual std::unique_ptr<TSettingsWriter> OpenForWrite() = 0;
};

// Fills every field; a value that cannot be read takes its default. Silent.
void LoadSettings(TSettingsStore& store, TClockSettings& settings);
// Writes all six values in their order. Silent.
void SaveSettings(TSettingsStore& store, const TClockSettings& settings);
// Writes, in their order, only the values in which edited differs from
// stored (the record loaded before), so every other value stays in the store
// as it was; opens nothing when none differs. Silent.
void SaveChangedSettings(TSettingsStore& store, const TClockSettings& stored, const TClockSettings& edited);

TClockSettings DefaultSettings();

// A stored colour as it is drawn: red, green and blue, the top byte
// dropped. The store keeps whatever 32 bits it was given, and GDI reads a
// set top byte as a palette flag where other canvases ignore it, so every
// colour that reaches drawing goes through here.
constexpr COLORREF DrawnColor(COLORREF stored) { return stored & 0x00FFFFFFu; }

}  // namespace lumenface
