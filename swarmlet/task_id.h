// Reading the task ids that hosts pass back ("B_<slot>", "H_<slot>").
#pragma once

#include <string_view>

namespace swarmlet {

struct TaskRef {
  bool bt = false;     // the BitTorrent part of the table; else the HTTP part
  long long slot = 0;  // may be negative or past the end: the caller checks it
};

// The text before the first "_" names the part: exactly "B" is BitTorrent, anything else
// HTTP. The text after it is read as atoi reads a number (leading blanks, a sign, the digits
// up to the first other character; 0 when there are none, or no "_" at all).
TaskRef ParseTaskId(std::string_view id);

}  // namespace swarmlet
