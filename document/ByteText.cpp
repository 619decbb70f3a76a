#include "document/ByteText.h"
#include "document/HexText.h"
#include "document/MessageText.h"

#include <cctype>
#include <new>
#include <optional>
#include <string_view>

namespace tessarin {

std::string FormatHex(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        AppendHex(out, bytes[i], 2);
        out += (i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ';
    }
    return out;
}

std::string FormatCArray(std::span<const uint8_t> bytes, uint32_t startAddress) {
    std::string out = "/* 0x" + HexText(startAddress, 8) + " */\n";
    out.reserve(out.size() + bytes.size() * 6 + bytes.size() / 8 * 5 + 5);
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += i % 8 == 0 ? "    0x" : " 0x";
        AppendHex(out, bytes[i], 2);
        out += ',';
        if (i % 8 == 7 || i + 1 == bytes.size()) out += '\n';
    }
    return out;
}

std::string FormatAsmBinary(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 20);
    for (const uint8_t value : bytes) {
        out += "    .byte %";
        for (int bit = 7; bit >= 0; --bit) out += (value >> bit) & 1 ? '1' : '0';
        out += '\n';
    }
    return out;
}

namespace {

enum class TValueKind { Prefixed, Bare };

struct TValue {
    TValueKind Kind;
    uint8_t Byte;
};

// One word that should be a byte value; the error says why not.
std::optional<TValue> ReadValue(std::string_view word, std::string& error) {
    int base = 16;
    size_t maxDigits = 2;
    std::string_view digits = word;
    TValueKind kind = TValueKind::Prefixed;
    if (word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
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
        if (value > 0xFF) overflow = true;
        if (value > 0xFFFF) value = 0xFFFF;  // already too large; keep it from wrapping
    }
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

bool IsDirective(std::string_view word) {
    std::string lower(word);
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return lower == ".byte" || lower == ".db" || lower == "dc.b" || lower == "!byte";
}

bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\f' || ch == '\v'; }

}  // namespace

TParsedBytes ParseBytes(const std::string& text) {
    static const std::string kNoBytes = "The clipboard holds no bytes in a form Tessarin reads";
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
    bool lastWasValue = false;
    int firstBareLine = 0, firstPrefixedLine = 0, firstCommaLine = 0;
    std::string firstBareWord;
    std::string error;

    const size_t n = text.size();
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a UTF-8 byte order mark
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
        if (IsDirective(word)) {
            if (!lineStart) return fail(line, "\"" + QuotedPart(word) + "\" must begin its line");
            directiveLine = true;
            directiveValues = 0;
            directiveLineNo = line;
            lastWasValue = false;
            lineStart = false;
            continue;
        }
        const auto value = ReadValue(word, error);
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

}  // namespace tessarin
