// Names of recovered files. Every name read from a disk is hostile: each is
// turned into one safe path component before anything is created with it.
#pragma once

#include <string>

namespace NORV {

class IDRFileInfo;

// Longest component a file system here accepts, in UTF-8 bytes.
inline constexpr size_t kMaxComponentBytes = 255;

// A copy is written under a part name ("." + a number + this suffix) and
// takes its file's name only once it is whole and judged: a copy cut off
// keeps a name that is never a recovered file's.
inline constexpr char kPartNameSuffix[] = ".tolvarec-part";

// Whether the name has the form of a part name.
bool IsPartName(const std::string& name);

// Maps the characters a file name may not hold: '"', '*', ':', '?', '|' to
// '~', '<' to '(', '>' to ')'; path separators and control characters to '_'
// so that a name never names a sub-path. Ends at the first zero character.
std::wstring ReplaceWString(const std::wstring& text);
// Drops trailing white space; the first character always stays.
std::wstring trimRightW(const std::wstring& text);

// The record's name in UTF-8; empty for a null record.
std::string GetFileName(IDRFileInfo* record);

// One safe component in UTF-8: mapped as above, "." and ".." and the empty
// name renamed, a name of a part name's form renamed, at most
// kMaxComponentBytes bytes.
std::string SafeComponent(const std::string& utf8Name);

// stem + suffix + "." + extension (no "." without extension), the stem (then
// the extension) shortened at a character boundary so that the whole fits
// in kMaxComponentBytes.
std::string FitComponent(const std::string& stem, const std::string& suffix, const std::string& extension);

// Splits at the last "." into stem and extension; without "." (or with only
// a leading or a trailing one) the whole name is the stem.
void SplitName(const std::string& name, std::string& stem, std::string& extension);

}  // namespace NORV
