// The line the programs print for the error they end on carries its reason.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "ErrorText.h"
#include "OSError.h"

namespace lumenface {
namespace {

// Each case holds its error as an exception_ptr, which keeps the thrown type. Rethrowing it and
// catching a std::exception reference gives ErrorText nothing more specific than the base type to
// go by.
TEST(ErrorText, CarriesTheReasonOfEveryError) {
    struct TCase {
        const char* What;
        std::exception_ptr Error;
        std::string Text;
    };
    // Code 0 never shows a number: the reason stands alone, or a fixed sentence when there is
    // none. Code 28 follows its reason in brackets, and code 5 without a reason becomes the whole
    // text.
    const TCase cases[] = {
        {"an OS error of code 0", std::make_exception_ptr(EOSError(0, "the window's visual is PseudoColor")),
         "the window's visual is PseudoColor"},
        {"code 0 without a reason", std::make_exception_ptr(EOSError(0, "")), "A call to an OS function failed"},
        {"a code and the system's text", std::make_exception_ptr(EOSError(28, "No space left on device")),
         "No space left on device (error 28)"},
        {"a code alone", std::make_exception_ptr(EOSError(5, "")), "error 5"},
        {"another error", std::make_exception_ptr(std::runtime_error("cannot open the font")),
         "cannot open the font"},
    };
    for (const TCase& c : cases) {
        try {
            std::rethrow_exception(c.Error);
        } catch (const std::exception& e) {
            EXPECT_EQ(ErrorText(e), c.Text) << c.What;
        }
    }
}

}  // namespace
}  // namespace lumenface
