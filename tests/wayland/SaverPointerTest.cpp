// The saver's pointer placed in the compositor's space: positions judged
// with the places their outputs have once the events at hand are in, an
// output moved under a still pointer, and an output gone under the pointer.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "SaverPointer.h"

namespace lumenface {
namespace {

// What happens, in order, to two outputs side by side at 0 and 1280.
struct TReportAt {
    int Output;  // 0 or 1
    TPoint Local;
};
struct TMoveOutput {
    int Output;
    TPoint Place;
};
struct TSettle {};
struct TOutputGone {
    int Output;
};
using TStep = std::variant<TReportAt, TMoveOutput, TSettle, TOutputGone>;

struct TCase {
    const char* Name;
    std::vector<TStep> Steps;
    bool Ended;
};

bool Ends(const TCase& c) {
    TPoint places[2] = {{0, 0}, {1280, 0}};
    TSaverInput input;
    TSaverPointer pointer(input);
    bool ended = false;
    for (const TStep& step : c.Steps) {
        if (const auto* at = std::get_if<TReportAt>(&step)) pointer.Report(&places[at->Output], at->Local);
        else if (const auto* move = std::get_if<TMoveOutput>(&step)) places[move->Output] = move->Place;
        else if (const auto* gone = std::get_if<TOutputGone>(&step)) ended = pointer.OutputGone(&places[gone->Output]);
        else ended = pointer.Settle();
    }
    return ended;
}

TEST(SaverPointer, JudgesPositionsWhereTheirOutputsAreOnceTheEventsAreIn) {
    const TCase cases[] = {
        {"30 on one output", {TReportAt{0, {400, 300}}, TSettle{}, TReportAt{0, {420, 310}}, TSettle{}}, false},
        {"31 on one output", {TReportAt{0, {400, 300}}, TSettle{}, TReportAt{0, {420, 311}}, TSettle{}}, true},
        {"30 across the edge", {TReportAt{0, {1270, 300}}, TSettle{}, TReportAt{1, {20, 300}}, TSettle{}}, false},
        {"31 across the edge", {TReportAt{0, {1270, 300}}, TSettle{}, TReportAt{1, {21, 300}}, TSettle{}}, true},
        {"31 and back before a settle", {TReportAt{0, {400, 300}}, TSettle{}, TReportAt{0, {431, 300}},
                                         TReportAt{0, {400, 300}}, TSettle{}},
         true},
        // sway: the motion on the moved output first, its new place after.
        {"the output moved under a still pointer",
         {TReportAt{1, {320, 300}}, TSettle{}, TReportAt{1, {200, 300}}, TMoveOutput{1, {1400, 0}}, TSettle{}}, false},
        {"31 after the output moved",
         {TReportAt{1, {320, 300}}, TSettle{}, TReportAt{1, {200, 300}}, TMoveOutput{1, {1400, 0}}, TSettle{},
          TReportAt{1, {220, 311}}, TSettle{}},
         true},
        // The compositor said nothing of the pointer: it moved with its output.
        {"carried by its output", {TReportAt{1, {320, 300}}, TSettle{}, TMoveOutput{1, {1400, 0}}, TSettle{},
                                   TReportAt{1, {340, 310}}, TSettle{}},
         false},
        {"31 after it was carried", {TReportAt{1, {320, 300}}, TSettle{}, TMoveOutput{1, {1400, 0}}, TSettle{},
                                     TReportAt{1, {340, 311}}, TSettle{}},
         true},
        // Put on the other output by the compositor, far away: the anchor.
        {"its output gone", {TReportAt{0, {400, 300}}, TSettle{}, TOutputGone{0}, TReportAt{1, {0, 300}}, TSettle{},
                             TReportAt{1, {20, 310}}, TSettle{}},
         false},
        {"31 after its output went", {TReportAt{0, {400, 300}}, TSettle{}, TOutputGone{0}, TReportAt{1, {0, 300}},
                                      TSettle{}, TReportAt{1, {20, 311}}, TSettle{}},
         true},
        {"31 on the output before it went", {TReportAt{0, {400, 300}}, TSettle{}, TReportAt{0, {431, 300}},
                                             TOutputGone{0}},
         true},
        {"another output gone", {TReportAt{1, {400, 300}}, TSettle{}, TOutputGone{0}, TReportAt{1, {431, 300}},
                                 TSettle{}},
         true},
    };
    for (const TCase& c : cases) EXPECT_EQ(Ends(c), c.Ended) << c.Name;
}

}  // namespace
}  // namespace lumenface
