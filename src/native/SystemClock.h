// The local time from the C library's clock and time zone.
#pragma once

#include "Clock.h"

namespace lumenface {

class TSystemClock : public TClock {
public:
    TSystemTime LocalNow() override;
};

}  // namespace lumenface
