// Errors are exceptions. A failed operating-system call that must succeed
// raises EOSError with the last-error code and the system's text for it.
#pragma once

#include <stdexcept>
#include <string>

namespace lumenface {

class EOSError : public std::runtime_error {
public:
    // "System Error.  Code: %d.\r\n%s", or "A call to an OS function failed"
    // when the code is 0.
    EOSError(int code, const std::string& systemText);
    int Code() const { return ErrorCode; }
    // The text the error was raised with, kept whole even where the message
    // leaves it out (code 0): the reason a library call gave.
    const std::string& SystemText() const { return Text; }

    static std::string FormatMessage(int code, const std::string& systemText);

private:
    int ErrorCode;
    std::string Text;
};

}  // namespace lumenface
