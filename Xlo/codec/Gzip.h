// gzip compression of the analytics batches.
#pragma once

#include <string>

namespace xlo {

// Appends a complete gzip stream of input to output (which is not emptied)
// at the given zlib level; true when the stream was completed.
bool GzipCompress(const std::string& input, std::string& output, int level);

}  // namespace xlo
