// Values of a service request's query: sent in GBK and percent-encoded, so that a value
// holding "&", "=", "#", "%", blanks, line breaks or Chinese stays one value of its own key.
#pragma once

#include <string>
#include <string_view>

namespace http {

// The UTF-8 value converted to GBK, every byte outside A-Z, a-z, 0-9 and "-._~" as "%XX".
std::string EncodeQueryValue(std::string_view utf8);

}  // namespace http
