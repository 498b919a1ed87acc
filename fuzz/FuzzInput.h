// Reads a fuzz input as a stream of small numbers. Past the end every read
// gives 0, so any input, the empty one included, decodes to something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lumenface::fuzz {

class TFuzzInput {
public:
    explicit TFuzzInput(std::span<const std::uint8_t> data) : Data(data) {}

    bool Empty() const { return Next >= Data.size(); }

    std::uint8_t Byte() { return Empty() ? 0 : Data[Next++]; }

    std::uint16_t U16() {
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }

    std::uint32_t U32() {
        const std::uint32_t low = U16();
        return low | (std::uint32_t{U16()} << 16);
    }

    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

    // A number in [0, n) from as few bytes as n needs: one, two or four.
    std::uint32_t Below(std::uint32_t n) {
        if (n == 0) return 0;
        if (n <= 256) return Byte() % n;
        return (n <= 65536 ? U16() : U32()) % n;
    }

    // A number in [low, high].
    std::int32_t Between(std::int32_t low, std::int32_t high) {
        return low + static_cast<std::int32_t>(Below(static_cast<std::uint32_t>(high - low) + 1));
    }

private:
    std::span<const std::uint8_t> Data;
    std::size_t Next = 0;
};

}  // namespace lumenface::fuzz
