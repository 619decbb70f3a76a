#include "navigation/HexParse.h"

namespace tessarin {

int64_t ParseHexOffset(const std::string& text) {
    if (text.empty()) return -1;
    int64_t value = 0;
    for (const char ch : text) {
        int digit;
        if (ch >= '0' && ch <= '9') digit = ch - '0';
        else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
        else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
        else return -1;
        value = value * 16 + digit;
        if (value > 0xFFFFFFFFLL) return -1;
    }
    return value;
}

}  // namespace tessarin
