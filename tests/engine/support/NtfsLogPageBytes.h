// Hand-built NTFS log record pages ("RCRD") carrying MFT record images, as
// the log file keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Where a page's update sequence lies and the number it carries.
inline constexpr size_t kLogPageUsaOffset = 40;
inline constexpr uint16_t kLogPageSequence = 0x0007;

// A 1024-byte file record image: name, parent, record number, record flags
// and a resident $DATA of dataBytes (none for a directory).
std::vector<uint8_t> LogRecordImage(const std::string& name, uint32_t number, uint16_t flags, uint64_t parent,
                                    size_t dataBytes, bool directory = false);
// A 4096-byte log record page holding the images at their offsets, its
// update sequence applied as on disk (count 9: the number and eight entries).
std::vector<uint8_t> LogRecordPage(const std::vector<std::pair<size_t, std::vector<uint8_t>>>& images);
