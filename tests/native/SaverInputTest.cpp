// The saver's input as both Linux hosts take it: which messages end it, the
// 30-pixel rule from the anchor given at the start or, without one, from the
// first pointer position that comes in.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SaverInput.h"
#include "SaverRules.h"

namespace lumenface {
namespace {

struct TInput {
    std::uint32_t Message;
    TPoint At;
};

TEST(SaverInput, EndsOnKeysButtonsTheWheelAndMovesPastThirtyPixels) {
    struct TCase {
        const char* Name;
        std::optional<TPoint> Start;
        std::vector<TInput> Inputs;
        bool Ended;
    };
    const TCase cases[] = {
        {"a key", TPoint{400, 300}, {{msg::KeyDown, {400, 300}}}, true},
        {"the left button", TPoint{400, 300}, {{msg::LButtonDown, {400, 300}}}, true},
        {"the right button", TPoint{400, 300}, {{msg::RButtonDown, {400, 300}}}, true},
        {"the middle button", TPoint{400, 300}, {{msg::MButtonDown, {400, 300}}}, true},
        {"the wheel", TPoint{400, 300}, {{msg::MouseWheel, {400, 300}}}, true},
        {"a key before any pointer", std::nullopt, {{msg::KeyDown, {0, 0}}}, true},
        {"30 across and down", TPoint{400, 300}, {{msg::MouseMove, {420, 310}}}, false},
        {"30 to the left and up", TPoint{400, 300}, {{msg::MouseMove, {390, 280}}}, false},
        {"31 across", TPoint{400, 300}, {{msg::MouseMove, {431, 300}}}, true},
        {"31 away after 30", TPoint{400, 300}, {{msg::MouseMove, {430, 300}}, {msg::MouseMove, {389, 280}}}, true},
        {"31 at negative places", TPoint{-10, -10}, {{msg::MouseMove, {-41, -10}}}, true},
        {"the first position anchors", std::nullopt, {{msg::MouseMove, {100, 100}}, {msg::MouseMove, {130, 100}}},
         false},
        {"31 from the first position", std::nullopt,
         {{msg::MouseMove, {100, 100}}, {msg::MouseMove, {120, 100}}, {msg::MouseMove, {100, 131}}}, true},
        {"the first position far from nothing", std::nullopt, {{msg::MouseMove, {900, 900}}}, false},
    };
    for (const TCase& c : cases) {
        TSaverInput input;
        if (c.Start) input.Start(*c.Start);
        bool ended = false;
        for (const TInput& in : c.Inputs) ended = input.Take(in.Message, in.At);
        EXPECT_EQ(ended, c.Ended) << c.Name;
        EXPECT_EQ(input.Ended(), c.Ended) << c.Name;
    }
}

// A pointer the screen moved is the new anchor; moves from there count.
TEST(SaverInput, AReanchoredPointerCountsFromItsNewPlace) {
    TSaverInput input;
    input.Start({1500, 900});
    input.Reanchor({1023, 767});
    EXPECT_FALSE(input.Take(msg::MouseMove, {1023, 767}));
    EXPECT_FALSE(input.Take(msg::MouseMove, {1003, 757}));
    EXPECT_TRUE(input.Take(msg::MouseMove, {992, 767}));
}

// A pointer about to be moved by the compositor has no anchor: the place it
// comes to is the next one, however far, and moves count from there.
TEST(SaverInput, AForgottenAnchorIsTheNextPlaceThePointerComesTo) {
    TSaverInput input;
    input.Start({400, 300});
    EXPECT_FALSE(input.Take(msg::MouseMove, {420, 310}));
    input.ForgetAnchor();
    EXPECT_FALSE(input.Take(msg::MouseMove, {1700, 360}));
    EXPECT_FALSE(input.Take(msg::MouseMove, {1720, 370}));
    EXPECT_TRUE(input.Take(msg::MouseMove, {1700, 391}));
}

}  // namespace
}  // namespace lumenface
