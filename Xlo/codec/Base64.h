// Base64 with the RFC 4648 alphabet, as the request and report bodies use it.
#pragma once

#include <string>

namespace xlo {

// Lines of 76 characters ended by CR LF unless noLineBreaks; a last, padded
// group follows the last line break. "" for null data or length <= 0.
std::string Base64Encode(const void* data, long length, bool noLineBreaks);
// Skips CR and LF between groups; a character outside the alphabet counts as
// 0. Never reads past text + length: a cut-short last group gives the bytes
// its characters fully hold. "" for a null text or length <= 0.
std::string Base64Decode(const char* text, long length);

}  // namespace xlo
