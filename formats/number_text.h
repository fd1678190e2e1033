#pragma once
// A figure as the program writes it into a cell or a field: plain decimal form.

#include <QString>

// A figure in plain decimal form, never in exponent form ("4", "1.5",
// "1000000", "0.0001"), exactly enough to read back the same double; with
// `significant` > 0 first rounded to that many significant digits (hides the
// binary noise of sums and products, as 0.1 + 0.2 giving "0.3"). Never "-0".
QString plain_number_text(double value, int significant = 0);
