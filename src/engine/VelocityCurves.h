#pragma once

// The three velocity response curves ("Normal", "Strong", "Weak"), each rising
// to 1.0 at velocity 127. Constant tables; safe from any thread.

// Curve value in 0..1 for velocity 0..127. Curve and velocity are clamped to
// their ranges so that a damaged record cannot index outside the table.
float velocityCurve(int curve, int velocity) noexcept;
