// The line a program prints for an error it ends on: the exception's
// message with its reason. An operating-system error raised with code 0
// has only a fixed message ("A call to an OS function failed"); the reason
// it was raised with is what the user needs.
#pragma once

#include <exception>
#include <string>

namespace lumenface {

std::string ErrorText(const std::exception& error);

}  // namespace lumenface
