// Numbers read and written the way the reader's files have always held them, in the C locale
// whatever the user's locale is.
#pragma once

#include <string>
#include <string_view>

namespace pagrin {

// atoi: leading blanks, an optional sign, then digits up to the first non-digit; a text
// without digits gives 0; values beyond the range of int are clamped.
int AtoI(std::string_view text);

// atof: leading blanks, an optional sign, then a decimal number; no number gives 0.
double AtoF(std::string_view text);

// "%f": fixed notation with six decimals.
std::string FormatFixed6(double value);

}  // namespace pagrin
