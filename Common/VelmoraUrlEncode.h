// Form encoding of a URL component: a space becomes "+", letters, digits and
// "-_.!~*'()" stay, every other byte becomes "%" and two upper-case hex digits.
#pragma once

#include <string>

namespace VelmoraBased {

std::string velmora_url_encode(const std::string& text);

}  // namespace VelmoraBased
