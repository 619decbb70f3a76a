#pragma once
// Bytes as text, for copying to the clipboard and pasting back.
//
// Three forms are written, one byte per value, every line ending in '\n':
//   hexadecimal   "3C 42 81"                 16 bytes a line
//   C array       "/* 0x00001234 */" on the first line, then
//                 "    0x3C, 0x42, 0x81,"    8 bytes a line, every value with its comma
//   assembler     "    .byte %00111100"      one byte a line, most significant bit first
//                                            (as the file holds it); indented, because
//                                            many assemblers read column 0 as a label
//
// ParseBytes reads all three back, and also lists written by hand or taken from
// sources. The values it reads:
//   0x3C 0X3C      one or two hexadecimal digits after 0x
//   $3C            one or two hexadecimal digits after $
//   %00111100      one to eight binary digits after %
//   3C             exactly two hexadecimal digits, with no prefix ("bare")
// separated by spaces, line breaks or commas (trailing commas are fine; two commas
// in a row are not). Skipped: C comments /* ... */ and // ...; an assembler
// directive .byte, .db, dc.b or !byte (any case) at the start of a line, with `;`
// comments after it; lines that begin with `;`; a UTF-8 byte order mark.
//
// Rule for mixed forms: a value with a prefix says its own base, so prefixed values
// mix freely. Bare pairs are read only in a text of bare pairs separated by spaces
// and line breaks: never next to prefixed values, never in a list with commas and
// never after .byte, because there a number without a prefix means decimal in C and
// in assembler ("60, 66" in C source is not 0x60, 0x66). Such text is refused, not
// guessed at. Anything else (other words, braces, decimal numbers, values above
// 0xFF) is refused too, with the line and the word that stopped the reading.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessarin {

// rowLength: the bytes of a picture's row, each row then on a line of its own (in
// assembler, one .byte line a row with its values separated by commas); 0 for the
// layouts above.
std::string FormatHex(std::span<const uint8_t> bytes, size_t rowLength = 0);
// startAddress is the file address of the first byte, shown in the header comment.
std::string FormatCArray(std::span<const uint8_t> bytes, uint32_t startAddress, size_t rowLength = 0);
std::string FormatAsmBinary(std::span<const uint8_t> bytes, size_t rowLength = 0);

struct TParsedBytes {
    std::vector<uint8_t> Bytes;  // empty on error
    std::string Error;           // empty on success: a sentence for a message box
    bool Ok() const { return Error.empty(); }
};

// Reads bytes written in any of the forms above. Text with no bytes at all (empty,
// only spaces or comments) is an error too. For every non-empty byte list b and
// address a, ParseBytes(FormatHex(b)), ParseBytes(FormatCArray(b, a)) and
// ParseBytes(FormatAsmBinary(b)) give b.
TParsedBytes ParseBytes(const std::string& text);

}  // namespace tessarin
