// Compact JSON text of the bodies the library sends: no indentation and no
// line breaks between members, string values exactly as they were given.
#pragma once

#include <json/json.h>

#include <string>

namespace xlo {

std::string RenderCompactJson(const Json::Value& value);

}  // namespace xlo
