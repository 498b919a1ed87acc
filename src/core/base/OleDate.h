// The OLE Automation date: days since 1899-12-30, the fraction being the time
// of day. Frames carry their time in this form.
#pragma once

#include "Types.h"

namespace lumenface {

using DATE = double;

// The fractional part of x: x minus x truncated toward zero.
double Frac(double x);

DATE SystemTimeToDate(const TSystemTime& t);

// The inverse, to the millisecond (rounded to the nearest); DayOfWeek filled in.
// Defined for dates from 1899-12-30 on.
TSystemTime DateToSystemTime(DATE d);

}  // namespace lumenface
