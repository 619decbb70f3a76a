#pragma once
// Hexadecimal numbers as the program writes and reads them: written in upper case,
// zero-padded to a least number of digits; read one digit at a time, either case.
#include <cstdint>
#include <string>

namespace tessarin {

// `value` in upper-case hexadecimal digits, zero-padded to at least `digits` and never
// cut short: HexText(0xFA, 4) is "00FA", HexText(0x12345, 4) is "12345".
std::string HexText(uint64_t value, int digits = 1);
// The same, appended to `out`.
void AppendHex(std::string& out, uint64_t value, int digits = 1);

// The value of the digit `ch` in `base` (2 to 16; letters in either case), or -1 when
// it is no digit of that base.
int DigitValue(char ch, int base = 16);

}  // namespace tessarin
