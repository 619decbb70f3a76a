/*
 * Turns bytes into hexadecimal, C array or assembler text and reads such text back. ParseBytes
 * picks the reader: text with a '{' outside C comments goes to ParseDeclaration, which follows C's
 * number rules, and other text goes to ParseLines, which reads word by word and knows whether it
 * stands on a directive line. Both leave through a local fail helper, so an error met midway
 * carries its line and no bytes. No state is kept between calls.
 */
#include "document/ByteText.h"
#include "document/HexText.h"
#include "document/MessageText.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <optional>
#include <string_view>

namespace tessarin {

// Each byte takes three characters, two digits and a separator, so the reserve fits the whole
// text. The last byte is followed by a line break even in a short row; no bytes give an empty
// string.
std::string FormatHex(std::span<const uint8_t> bytes, size_t rowLength) {
    const size_t line = rowLength > 0 ? rowLength : 16;
    std::string out;
    out.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        AppendHex(out, bytes[i], 2);
        out += (i % line == line - 1 || i + 1 == bytes.size()) ? '\n' : ' ';
    }
    return out;
}

std::string FormatCArray(std::span<const uint8_t> bytes, uint32_t startAddress, size_t rowLength) {
    const size_t line = rowLength > 0 ? rowLength : 8;
    std::string out = "/* 0x" + HexText(startAddress, 8) + " */\n";
    // Six characters cover " 0x3C,". A row costs four more, three for the wider indent and one for
    // the line break, so the reserve is enough for rows of eight; shorter rows may make the string
    // grow again.
    out.reserve(out.size() + bytes.size() * 6 + bytes.size() / 8 * 5 + 5);
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += i % line == 0 ? "    0x" : " 0x";
        AppendHex(out, bytes[i], 2);
        out += ',';
        if (i % line == line - 1 || i + 1 == bytes.size()) out += '\n';
    }
    return out;
}

std::string FormatAsmBinary(std::span<const uint8_t> bytes, size_t rowLength) {
    const size_t line = rowLength > 0 ? rowLength : 1;
    std::string out;
    out.reserve(bytes.size() * 20);
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += i % line == 0 ? "    .byte %" : ", %";
        for (int bit = 7; bit >= 0; --bit) out += (bytes[i] >> bit) & 1 ? '1' : '0';
        if (i % line == line - 1 || i + 1 == bytes.size()) out += '\n';
    }
    return out;
}

namespace {

// Prefixed means that the word settles its own base, which includes an h suffix and a decimal
// number on a directive line. Bare is hexadecimal by assumption only, so ParseLines limits where
// it may stand.
enum class TValueKind { Prefixed, Bare };

struct TValue {
    TValueKind Kind;
    uint8_t Byte;
};

// Empty text is no number, so a word of suffixes alone, such as "u" in ReadCNumber, is refused
// instead of read as 0.
bool AllDigits(std::string_view text, int base) {
    if (text.empty()) return false;
    for (const char ch : text)
        if (DigitValue(ch, base) < 0) return false;
    return true;
}

// One word that should be a byte value; the error says why not. After an assembler
// directive, a number without a prefix is decimal, as assemblers read it.
std::optional<TValue> ReadValue(std::string_view word, std::string& error, bool decimal = false) {
    int base = 16;
    size_t maxDigits = 2;
    std::string_view digits = word;
    TValueKind kind = TValueKind::Prefixed;
    const bool hSuffix = word.size() >= 2 && (word.back() == 'h' || word.back() == 'H') &&
                         std::isdigit(static_cast<unsigned char>(word[0])) && AllDigits(word.substr(0, word.size() - 1), 16);
    if (hSuffix) {
        // 3Ch, 0FFh: a leading 0 lets a value start with a letter digit.
        digits = word.substr(0, word.size() - 1);
        maxDigits = 3;
    } else if (decimal && AllDigits(word, 10)) {
        // On a directive line "60" is the byte 0x3C, and its kind stays Prefixed, so it mixes with
        // "$3C". A word like "3C" fails the digit test and becomes Bare, which ParseLines refuses
        // there.
        base = 10;
        maxDigits = 3;
    } else if (word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        digits = word.substr(2);
    } else if (!word.empty() && word[0] == '$') {
        digits = word.substr(1);
    } else if (!word.empty() && word[0] == '%') {
        digits = word.substr(1);
        base = 2;
        maxDigits = 8;
    } else {
        kind = TValueKind::Bare;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (const char ch : digits) {
        const int d = DigitValue(ch, base);
        if (d < 0) {
            error = "\"" + QuotedPart(word) + "\" is not a byte";
            return std::nullopt;
        }
        value = value * unsigned(base) + unsigned(d);
        // Only noted here, so that a bad character further on still gives the other message:
        // "1FFz" is not a byte.
        if (value > 0xFF) overflow = true;
        if (value > 0xFFFF) value = 0xFFFF;  // already too large; keep it from wrapping
    }
    // A bare word needs exactly two digits, a prefixed one may have fewer: "$C" is 12, "C" is
    // refused. Overflow is reported first, so "0x1FF" is more than one byte, while "0x03C" would
    // fit but has a digit too many.
    const bool countOk = kind == TValueKind::Bare ? digits.size() == 2 : !digits.empty() && digits.size() <= maxDigits;
    if (overflow) {
        error = "\"" + QuotedPart(word) + "\" is more than one byte";
        return std::nullopt;
    }
    if (!countOk) {
        error = "\"" + QuotedPart(word) + "\" is not a byte";
        return std::nullopt;
    }
    return TValue{kind, uint8_t(value)};
}

std::string Lower(std::string_view word) {
    std::string lower(word);
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return lower;
}

// withDb: a bare "db" counts too; in a hexadecimal dump it is the byte DB.
bool IsDirective(std::string_view word, bool withDb) {
    const std::string lower = Lower(word);
    return lower == ".byte" || lower == ".db" || lower == "dc.b" || lower == "!byte" || (withDb && lower == "db");
}

// A label before a directive, as sources write them: "sprite:".
bool IsLabel(std::string_view word) {
    // The first character may not be a digit, so "10:" is not skipped as a label but goes on to
    // ReadValue, which refuses it.
    if (word.size() < 2 || word.back() != ':') return false;
    const auto first = static_cast<unsigned char>(word[0]);
    if (!std::isalpha(first) && word[0] != '_' && word[0] != '.' && word[0] != '@') return false;
    for (size_t i = 1; i + 1 < word.size(); ++i) {
        const auto ch = static_cast<unsigned char>(word[i]);
        if (!std::isalnum(ch) && ch != '_' && ch != '.' && ch != '@') return false;
    }
    return true;
}

// '\n' is left out because the readers use it to count lines and end directives. '\r' counts as
// space, so CRLF text reads like LF text.
bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\f' || ch == '\v'; }

}  // namespace

namespace {

const std::string kNoBytes = "The clipboard holds no bytes in a form Tessarin reads";

// Lists and assembler lines, read line by line.
TParsedBytes ParseLines(const std::string& text, bool withDb) {
    TParsedBytes result;
    int line = 1;
    auto fail = [&](int atLine, const std::string& detail) {
        result.Bytes.clear();
        result.Error = kNoBytes + " (line " + std::to_string(atLine) + ": " + detail + ").";
        return result;
    };

    bool lineStart = true;      // only spaces and comments so far on this line
    bool directiveLine = false;  // this line began with .byte
    int directiveValues = 0;
    int directiveLineNo = 0;
    // Not reset at a line break, so a comma that begins a line may follow a value that ended the
    // line before.
    bool lastWasValue = false;
    // Lines of the first sightings, 0 meaning none yet. The mixing rules are judged at the end,
    // because a prefixed value or a comma may come long after the bare pair it rules out.
    int firstBareLine = 0, firstPrefixedLine = 0, firstCommaLine = 0;
    std::string firstBareWord;
    std::string error;

    const size_t n = text.size();
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a UTF-8 byte order mark
    // Runs one step past the text and treats the end as a line break, so a last line without '\n'
    // also gets the check for a directive with no value.
    while (pos <= n) {
        const char ch = pos < n ? text[pos] : '\n';
        if (ch == '\n') {
            if (directiveLine && directiveValues == 0) return fail(directiveLineNo, "\".byte\" with no value");
            directiveLine = false;
            lineStart = true;
            ++line;
            ++pos;
            continue;
        }
        if (IsSpace(ch)) {
            ++pos;
            continue;
        }
        if (text.compare(pos, 2, "/*") == 0) {
            const size_t close = text.find("*/", pos + 2);
            if (close == std::string::npos) return fail(line, "a comment that is never closed");
            for (size_t i = pos; i < close; ++i) line += text[i] == '\n';
            pos = close + 2;
            continue;
        }
        // ';' opens a comment only before anything is read on the line or after a directive. In
        // "3C 42 ; x" it is taken as a word and refused.
        if (text.compare(pos, 2, "//") == 0 || (ch == ';' && (lineStart || directiveLine))) {
            pos = text.find('\n', pos);
            if (pos == std::string::npos) pos = n;
            continue;
        }
        if (ch == ',') {
            if (!lastWasValue) return fail(line, "a comma with no value before it");
            if (firstCommaLine == 0) firstCommaLine = line;
            lastWasValue = false;
            lineStart = false;
            ++pos;
            continue;
        }
        size_t end = pos;
        while (end < n && !IsSpace(text[end]) && text[end] != '\n' && text[end] != ',' && text[end] != ';' &&
               text.compare(end, 2, "/*") != 0 && text.compare(end, 2, "//") != 0)
            ++end;
        if (end == pos) ++end;  // a lone ';' in the middle of a line: reported below
        const std::string_view word(text.data() + pos, end - pos);
        pos = end;
        // lineStart stays true, so a directive may still follow the label.
        if (lineStart && IsLabel(word)) continue;
        if (IsDirective(word, withDb)) {
            if (!lineStart) return fail(line, "\"" + QuotedPart(word) + "\" must begin its line");
            directiveLine = true;
            directiveValues = 0;
            directiveLineNo = line;
            lastWasValue = false;
            lineStart = false;
            continue;
        }
        const auto value = ReadValue(word, error, directiveLine);
        if (!value) return fail(line, error);
        if (value->Kind == TValueKind::Bare) {
            if (directiveLine) return fail(line, "\"" + QuotedPart(word) + "\" after .byte needs $, 0x or %");
            if (firstBareLine == 0) {
                firstBareLine = line;
                firstBareWord = word;
            }
        } else if (firstPrefixedLine == 0) {
            firstPrefixedLine = line;
        }
        try {
            result.Bytes.push_back(value->Byte);
        } catch (const std::bad_alloc&) {
            return fail(line, "not enough memory for the bytes");
        }
        ++directiveValues;
        lastWasValue = true;
        lineStart = false;
    }
    if (firstBareLine != 0 && firstPrefixedLine != 0) {
        // The message names the bare word, whichever kind came first, because its base is the one
        // in doubt.
        return fail(firstBareLine, "\"" + QuotedPart(firstBareWord) + "\" has no 0x, $ or %, unlike the other values");
    }
    if (firstBareLine != 0 && firstCommaLine != 0) {
        return fail(firstBareLine, "\"" + QuotedPart(firstBareWord) + "\" in a list with commas needs 0x, $ or %");
    }
    if (result.Bytes.empty()) {
        result.Error = kNoBytes + ".";
    }
    return result;
}

// Skips a C comment at pos; false when there is none. A comment never closed is an error.
bool SkipComment(const std::string& text, size_t& pos, int& line, bool& unclosed) {
    if (text.compare(pos, 2, "//") == 0) {
        // pos stops on the '\n', not after it, so that the caller still meets the line break and
        // can count it.
        pos = text.find('\n', pos);
        if (pos == std::string::npos) pos = text.size();
        return true;
    }
    if (text.compare(pos, 2, "/*") != 0) return false;
    const size_t close = text.find("*/", pos + 2);
    if (close == std::string::npos) {
        // Returns true with pos unmoved, so a caller must test unclosed before looping, or it
        // would meet the same comment forever.
        unclosed = true;
        return true;
    }
    for (size_t i = pos; i < close; ++i) line += text[i] == '\n';
    pos = close + 2;
    return true;
}

// Where the first '{' outside comments is, or npos.
size_t DeclarationStart(const std::string& text) {
    int line = 1;
    bool unclosed = false;
    for (size_t pos = 0; pos < text.size();) {
        if (SkipComment(text, pos, line, unclosed)) {
            if (unclosed) return std::string::npos;
            continue;
        }
        if (text[pos] == '{') return pos;
        ++pos;
    }
    return std::string::npos;
}

// One number as C writes it: 0x hexadecimal, 0b binary, a leading 0 octal, else
// decimal, with any u and l suffixes.
std::optional<uint8_t> ReadCNumber(std::string_view word, std::string& error) {
    std::string_view digits = word;
    // Suffixes come off first; u and l are not digits in any base used here, so the value loses
    // nothing.
    while (!digits.empty() && (digits.back() == 'u' || digits.back() == 'U' || digits.back() == 'l' || digits.back() == 'L'))
        digits.remove_suffix(1);
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'b' || digits[1] == 'B')) {
        base = 2;
        digits.remove_prefix(2);
    } else if (digits.size() > 1 && digits[0] == '0') {
        // "074" is 7 * 8 + 4 = 60, and "08" is refused since 8 is no octal digit. A single "0"
        // skips this branch and so keeps its digit.
        base = 8;
        digits.remove_prefix(1);
    }
    if (!AllDigits(digits, base)) {
        error = "\"" + QuotedPart(word) + "\" is not a byte";
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char ch : digits) {
        value = value * unsigned(base) + unsigned(DigitValue(ch, base));
        // Stopping at the first excess also keeps a long number from wrapping round to a small
        // one.
        if (value > 0xFF) {
            error = "\"" + QuotedPart(word) + "\" is more than one byte";
            return std::nullopt;
        }
    }
    return uint8_t(value);
}

// A C or C++ declaration: the values between its first brace and the one that closes
// it (inner braces of a table of rows too); the text around the braces and every
// comment are ignored.
TParsedBytes ParseDeclaration(const std::string& text, size_t open) {
    TParsedBytes result;
    int line = 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(open), '\n'));
    auto fail = [&](int atLine, const std::string& detail) {
        result.Bytes.clear();
        result.Error = kNoBytes + " (line " + std::to_string(atLine) + ": " + detail + ").";
        return result;
    };
    int depth = 0;
    bool lastWasValue = false;
    std::string error;
    for (size_t pos = open; pos < text.size();) {
        const char ch = text[pos];
        bool unclosed = false;
        if (SkipComment(text, pos, line, unclosed)) {
            if (unclosed) return fail(line, "a comment that is never closed");
            continue;
        }
        if (ch == '\n') ++line;
        if (ch == '\n' || IsSpace(ch)) {
            ++pos;
            continue;
        }
        if (ch == '{' || ch == '}') {
            depth += ch == '{' ? 1 : -1;
            ++pos;
            // A closed row of a table is an element: a comma may follow it.
            lastWasValue = ch == '}';
            // The matching brace ends the reading, so whatever follows it, even a second array, is
            // not looked at. Braces with no values between them are an error.
            if (depth == 0) {
                if (result.Bytes.empty()) result.Error = kNoBytes + ".";
                return result;
            }
            continue;
        }
        if (ch == ',') {
            if (!lastWasValue) return fail(line, "a comma with no value before it");
            lastWasValue = false;
            ++pos;
            continue;
        }
        size_t end = pos;
        while (end < text.size() && !IsSpace(text[end]) && text[end] != '\n' && text[end] != ',' && text[end] != '{' &&
               text[end] != '}' && text.compare(end, 2, "/*") != 0 && text.compare(end, 2, "//") != 0)
            ++end;
        const std::string_view word(text.data() + pos, end - pos);
        pos = end;
        // Unlike in ParseLines, space alone does not separate values: "{1 2}" fails at the 2.
        if (lastWasValue) return fail(line, "\"" + QuotedPart(word) + "\" follows a value without a comma");
        const auto value = ReadCNumber(word, error);
        if (!value) return fail(line, error);
        try {
            result.Bytes.push_back(*value);
        } catch (const std::bad_alloc&) {
            return fail(line, "not enough memory for the bytes");
        }
        lastWasValue = true;
    }
    // Reached when the text runs out while depth is still above 0.
    return fail(line, "a brace that is never closed");
}

// Whether a line starts with a bare "db" (after spaces and a label).
bool HasDbLine(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = std::min(text.find('\n', pos), text.size());
        size_t at = pos;
        // Two words are enough: "db" itself, or a label and then "db". Any other first word ends
        // the look at this line.
        for (int word = 0; word < 2; ++word) {
            while (at < end && IsSpace(text[at])) ++at;
            size_t stop = at;
            while (stop < end && !IsSpace(text[stop])) ++stop;
            const std::string_view w(text.data() + at, stop - at);
            if (Lower(w) == "db") return true;
            if (!IsLabel(w)) break;
            at = stop;
        }
        pos = end + 1;
    }
    return false;
}

}  // namespace

TParsedBytes ParseBytes(const std::string& text) {
    if (const size_t open = DeclarationStart(text); open != std::string::npos) return ParseDeclaration(text, open);
    // "DB 42 81" succeeds here as three bytes and is kept. "db 60, 66" fails, because bare words
    // may not stand in a list with commas, and the second reading gives the decimal values 60 and
    // 66. If that reading fails too, its error is the one returned.
    TParsedBytes asDump = ParseLines(text, false);
    if (asDump.Ok() || !HasDbLine(text)) return asDump;
    return ParseLines(text, true);
}

}  // namespace tessarin
