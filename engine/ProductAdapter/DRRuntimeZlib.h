// zlib bound at run time: the system library, loaded by its soname, and raw
// inflation through the three functions bound from it. The binding is made
// once at start-up and kept for the life of the process.
#pragma once

namespace NORV {

// The soname of the system zlib; the only name InitCompressZLib loads.
inline constexpr const char kZlibSoname[] = "libz.so.1";
// The largest output one inflation may produce: the preview limit.
inline constexpr unsigned long kMaxInflateBytes = 0x4000000;

// With a library name: 0 when a library is already bound (nothing changes) or
// the named library loads and its three functions bind; -1 when it does not
// load, or when the name holds a "/" (code is never loaded from a folder).
// With null: unloads the library, forgets the functions and returns -1.
// Not to be called while an inflation runs.
int InitCompressZLib(const char* libraryName);

// Inflates raw deflate data (no header). dest receives at most *destLen bytes;
// on success *destLen becomes the bytes produced. Returns a zlib result code
// (0 success), -1 while zlib is not bound, Z_BUF_ERROR (-5) for a source
// longer than 32 bits can count or a capacity above kMaxInflateBytes.
int uncompresszip(char* dest, unsigned long* destLen, const char* source, unsigned long sourceLen);

}  // namespace NORV
