// Writing text into HTML and XML documents.
#pragma once

#include <string>
#include <string_view>

namespace kxw {

// The text with "&", "<", ">" and '"' written as the entities that HTML and XML share.
std::string EscapeMarkup(std::string_view text);

}  // namespace kxw
