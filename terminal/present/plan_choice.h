// Choosing between plans: the one with the shifts against painting alone, or the rows in the
// pen's style first against row by row. One is painted and the other counted only up to its
// price, and the terminal gets whichever is cheaper.
#pragma once

#include <string>

#include "frame.h"
#include "plans.h"

namespace wendril::terminal::drawing {

// Steps 3 and 4, plan and paint: draws the frame with the shifts or without, whichever the
// painter prices cheaper, updating `shown` to what the terminal then shows; returns where the
// pen and cursor are left. `trace`, where given, gets the plans and every piece drawn.
PenAndCursor paint_cheapest(const Frame& frame, Looks& shown, PenAndCursor start,
                            const Plan& shifts, PlanWork& work, std::string& out,
                            std::string* trace);

}  // namespace wendril::terminal::drawing
