// Whether a file the scan found by its content signature still starts with
// it: a source overwritten since the scan (zeros, other data) reads without
// any error, so only the bytes themselves tell.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace NORV {

class IDRFileInfo;

// Bytes of a file's start that hold any signature: every tag lies within
// the first sector's tag offsets.
std::size_t SignatureHeadBytes();

enum class eSignature {
    kNotJudged,  // not found by a signature, of a type without one, or unreadable
    kHolds,
    kGone,
};

// Judges the first bytes of the copy (at most SignatureHeadBytes of them):
// it holds while any tag of a row that files the name's extension (under
// its own name, any variant, or an alias) stands there, as the carver
// matched it.
eSignature CheckSignature(const std::vector<unsigned char>& head, IDRFileInfo* record);

// The same judgement for a file of this name whatever found it: kNotJudged
// when no row files its extension.
eSignature CheckNamedSignature(const std::vector<unsigned char>& head, const std::string& name);

// Whether a file of this name must open with its format's tag: the name's
// extension is a file format's own (an alias such as ".dat" or ".sys" names
// many formats and none) and that format never opens otherwise.
bool SignatureRequired(const std::string& name);

}  // namespace NORV
