/*
 * Moves the clock settings between the record and the store, driven by one table. Each row of
 * Fields pairs a stored name and default with a Get and a Put that convert between the record's
 * field and a 32-bit value. Loading and the defaults go through Put, saving through Get. The store
 * key is held by a local pointer, so it is closed when the function returns.
 */
#include "Settings.h"

#include <cstdint>

namespace lumenface {
namespace {

// The six values in their stored order: name, default, and how the record
// holds each. Load, save and the dialog's defaults all follow this table.
struct TSettingField {
    const char* Name;
    std::uint32_t Default;
    std::uint32_t (*Get)(const TClockSettings&);
    void (*Put)(TClockSettings&, std::uint32_t);
};

// A field added to TClockSettings needs a row here: without one it stays zero on load and is never
// written, though the record comparison still sees it. Row order is the order of writing.
constexpr TSettingField Fields[] = {
    {"FaceKind", StoredFaceKind(TFaceKind::Analog),
     [](const TClockSettings& s) { return static_cast<std::uint32_t>(s.FaceKind); },
     [](TClockSettings& s, std::uint32_t v) { s.FaceKind = static_cast<std::int32_t>(v); }},
    {"DisplayDate", 0,
     [](const TClockSettings& s) { return std::uint32_t{s.DisplayDate}; },
     [](TClockSettings& s, std::uint32_t v) { s.DisplayDate = v != 0; }},
    {"DisplaySeconds", 1,
     [](const TClockSettings& s) { return std::uint32_t{s.DisplaySeconds}; },
     [](TClockSettings& s, std::uint32_t v) { s.DisplaySeconds = v != 0; }},
    {"Glow", 25,
     [](const TClockSettings& s) { return static_cast<std::uint32_t>(s.Glow); },
     [](TClockSettings& s, std::uint32_t v) { s.Glow = static_cast<std::int32_t>(v); }},
    {"Afterglow", 0,
     [](const TClockSettings& s) { return static_cast<std::uint32_t>(s.Afterglow); },
     [](TClockSettings& s, std::uint32_t v) { s.Afterglow = static_cast<std::int32_t>(v); }},
    {"Color", RGB(0, 255, 0),
     [](const TClockSettings& s) { return static_cast<std::uint32_t>(s.Color); },
     [](TClockSettings& s, std::uint32_t v) { s.Color = v; }},
};

}  // namespace

TClockSettings DefaultSettings() {
    TClockSettings settings{};
    for (const TSettingField& field : Fields) field.Put(settings, field.Default);
    return settings;
}

void LoadSettings(TSettingsStore& store, TClockSettings& settings) {
    settings = TClockSettings{};
    const std::unique_ptr<TSettingsReader> key = store.OpenForRead();  // closed on every path
    for (const TSettingField& field : Fields) {
        // Starts afresh for each field, and the default replaces whatever a failed Query may have
        // left in it.
        std::uint32_t value = 0;
        if (!key || !key->Query(field.Name, value)) value = field.Default;
        field.Put(settings, value);
    }
}

void SaveSettings(TSettingsStore& store, const TClockSettings& settings) {
    const std::unique_ptr<TSettingsWriter> key = store.OpenForWrite();
    if (!key) return;
    // The casts in Get and Put undo each other, so a negative number survives the trip: a Glow of
    // -5 is stored as 0xFFFFFFFB and loads as -5.
    for (const TSettingField& field : Fields) key->Set(field.Name, field.Get(settings));
}

void SaveChangedSettings(TSettingsStore& store, const TClockSettings& stored, const TClockSettings& edited) {
    if (stored == edited) return;
    const std::unique_ptr<TSettingsWriter> key = store.OpenForWrite();
    if (!key) return;
    // The comparison uses converted values: a DisplayDate stored as 5 loads as true, and if it is
    // left on, the 5 stays in the store.
    for (const TSettingField& field : Fields)
        if (field.Get(stored) != field.Get(edited)) key->Set(field.Name, field.Get(edited));
}

}  // namespace lumenface
