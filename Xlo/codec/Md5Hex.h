// MD5 digests (RFC 1321) written as 32 hexadecimal digits.
#pragma once

#include <cstdio>
#include <string>

namespace xlo {

// "" for null data or length <= 0 (not the digest of the empty message).
std::string md5hex(const void* data, long length, bool upperCase);
// The digest of the whole file, read from its start; "" for a null file, an
// empty one or one that cannot be read to its end.
std::string md5hex_file(FILE* file, bool upperCase);

}  // namespace xlo
