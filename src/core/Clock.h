// The clock port: the local time of a frame. Tests and the snapshot tool fix it.
#pragma once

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
    TSystemTime Time;
};

}  // namespace lumenface
