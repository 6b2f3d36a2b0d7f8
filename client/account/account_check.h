// The account check: the request that asks the service whether an account name and password
// are valid, and the test of its reply. A valid reply holds the account fields separated by
// "#_#" (0 r1, 1 r2, 2 the display name, 71 the program of the account windows' title
// protocol).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/requests/service_requests.h"

namespace harrowen {

inline constexpr char kAccountFieldSeparator[] = "#_#";
inline constexpr size_t kAccountFieldCount = 100;

// address + "?id=" + name + "&pas=" + password + checkSuffix, blanks removed from every part;
// name and password percent-encoded in the service's code page.
std::string AccountCheckRequest(const std::string& address, const std::string& name,
                                const std::string& password, const std::string& checkSuffix);

// Valid: the first "#_#" starts after the 10th character and the reply is shorter than 1000
// characters.
bool IsValidAccountReply(const std::string& reply);

// Fetches the check beside the event loop; `done` gets the reply when valid, else "". A
// reply not accepted is traced only when the request names an account (`namesAccount`):
// without one, as on every start before the user's first account login, the service's
// refusal is the normal answer.
[[nodiscard]] ServiceCall CheckAccountOnline(const std::string& request, bool namesAccount,
                                             std::function<void(const std::string& reply)> done);

}  // namespace harrowen
