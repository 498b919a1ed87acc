// The clock port on Windows: the local time from GetLocalTime.
#pragma once

#include "Clock.h"

namespace lumenface {

class TWin32Clock : public TClock {
public:
    TSystemTime LocalNow() override;
};

}  // namespace lumenface
