// Adds the machine identifier to a web address as the query parameter _mid.
#pragma once

#include <string>

namespace xlo {

// An empty identifier, or a query that already has a _mid parameter, leaves
// the address as it is; otherwise "?" (no query yet) or "&" (a query that does
// not end in "?" or "&") comes before "_mid=" and the identifier.
std::string JoinMidQuery(const std::string& url, const std::string& mid);

}  // namespace xlo
