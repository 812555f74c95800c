// Small numeric functions and process facts of the engine.
#pragma once

#include <cstdint>

namespace TarskBased {

constexpr uint16_t MakeWord(uint8_t lo, uint8_t hi) { return static_cast<uint16_t>(lo + hi * 256u); }
constexpr uint32_t MakeLong(uint16_t lo, uint16_t hi) { return lo + hi * 65536u; }
constexpr uint16_t HiWord(uint32_t x) { return static_cast<uint16_t>(x >> 16); }
constexpr uint16_t LoWord(uint32_t x) { return static_cast<uint16_t>(x & 0xFFFF); }
constexpr uint8_t HiByte(uint16_t x) { return static_cast<uint8_t>(x >> 8); }
constexpr uint8_t LowByte(uint16_t x) { return static_cast<uint8_t>(x & 0xFF); }

struct rect_t {
    float left;
    float top;
    float right;
    float bottom;
};

constexpr rect_t FillRect(float left, float top, float right, float bottom) { return rect_t{left, top, right, bottom}; }
constexpr double DegToRad(double degrees) { return degrees * 0.017453292519943295; }

// The value of text when it is all decimal digits; 0 otherwise (also for a
// value beyond 64 bits).
long long ascii_to_integer(const char* text);
// Whether key is among the first count values; pArray must not be null.
bool QueryInArray(unsigned key, const unsigned* pArray, unsigned count);
// Processors online; 1 when the system does not tell.
int get_cpu_count();
long long get_system_time();
// Formats into 256 bytes and writes the text and a line feed to stderr. The
// format must be a literal of the code.
void debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace TarskBased
