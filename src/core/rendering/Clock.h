// The clock port: the local time of a frame. Tests and the snapshot tool fix it.
#pragma once

#include <cstdint>

#include "Types.h"

namespace lumenface {

class TClock {
public:
    virtual ~TClock() = default;
    virtual TSystemTime LocalNow() = 0;
};

// A clock that always answers the time it was last set to.
class TFixedClock : public TClock {
public:
    explicit TFixedClock(const TSystemTime& t) : Time(t) {}
    TSystemTime LocalNow() override { return Time; }
    // Moves the time of day on, carrying into seconds, minutes and hours;
    // past midnight the hours start again from 0 on the same date.
    void Advance(std::uint32_t milliseconds) {
        constexpr std::uint64_t Day = 86400000;
        const std::uint64_t now =
            ((Time.Hour * 60ull + Time.Minute) * 60 + Time.Second) * 1000 + Time.Milliseconds;
        const std::uint64_t t = (now + milliseconds) % Day;
        Time.Milliseconds = static_cast<std::uint16_t>(t % 1000);
        Time.Second = static_cast<std::uint16_t>(t / 1000 % 60);
        Time.Minute = static_cast<std::uint16_t>(t / 60000 % 60);
        Time.Hour = static_cast<std::uint16_t>(t / 3600000);
    }
    TSystemTime Time;
};

}  // namespace lumenface
