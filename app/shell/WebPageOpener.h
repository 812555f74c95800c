// Opening a web page in the user's browser. A stand-in until the telemetry
// library's own opener joins: the address gets the machine identifier and
// goes to xdg-open as one argument.
#pragma once

#include <string>

// The address with "_mid=" and the identifier added as its last query
// parameter; unchanged for an empty identifier.
std::string AddMidParameter(const std::string& url, const std::string& mid);

// Starts program with url as its single argument and does not wait for it.
// Only http and https addresses without blanks or control characters; as
// root the program runs as the invoking user, and not at all when there is
// none. True when the program was started.
bool LaunchWebPage(const std::string& program, const std::string& url);

// AddMidParameter with the process's machine identifier, then xdg-open.
void OpenWebPageWithMid(const char* url);
