// Command lines as the file-type table keeps them, for example "\"/opt/a b/Pagrin\" \"%1\"".
// Blanks and tabs separate arguments; double quotes group; 2n backslashes before a quote
// stand for n backslashes, 2n+1 for n backslashes and a literal quote; other backslashes are
// literal. Nothing here goes through a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win {

std::vector<std::string> SplitCommandLine(std::string_view line);

// The argument as one command-line word that SplitCommandLine reads back unchanged.
std::string QuoteArgument(std::string_view argument);

// Replaces the placeholders of one argument: "%1" and "%L" by `file`, "%%" by "%".
// Other placeholders ("%2" and on) become empty.
std::string ExpandPlaceholders(std::string_view argument, std::string_view file);

}  // namespace win
