/*
 * Turns the program's arguments into a TCommandLine and writes the help text, both from one table
 * of options. The parser finds an option's row by name, fetches its value and hands it to the
 * row's Read, which checks it and stores it in the options. A Read answers with an empty string on
 * success; other text becomes the error line and ends the parsing. Nothing is opened or shown
 * here: the result only records what was asked for.
 */
#include "app/CommandLine.h"

#include <algorithm>

#include "document/HexParse.h"
#include "view/FormatText.h"

namespace tessarin {

namespace {

// Hexadecimal as Goto reads it, with 0x in front allowed too, as a shell user writes it.
std::optional<int64_t> ReadHex(const std::string& text) {
    // The size test keeps a bare "0x" whole, so the parser gets that text and not an empty string.
    // "0x3E" and "3E" both give 62.
    const bool prefixed = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const int64_t value = ParseHexOffset(prefixed ? text.substr(2) : text);
    return value >= 0 ? std::optional<int64_t>(value) : std::nullopt;
}

// A negative result from ParseCount means unreadable and becomes nullopt. Zero passes, so each
// option sets its own lower bound.
std::optional<int64_t> ReadCount(const std::string& text) {
    const int64_t value = ParseCount(text);
    return value >= 0 ? std::optional<int64_t>(value) : std::nullopt;
}

// Each option reads its value into the options, or says in a few words what was wrong.
struct TOption {
    // Dashes included, since the parser compares it with the whole argument up to any "=".
    const char* Name;
    const char* Value;  // the value's placeholder in the help; nullptr for a flag
    const char* Help;
    std::string (*Read)(const std::string& value, TCommandLine& line);
};

// The help lists the rows in this order.
const TOption kOptions[] = {
    {"--offset", "HEX", "start with the lead column's top row at this hexadecimal address",
     [](const std::string& value, TCommandLine& line) -> std::string {
         const auto offset = ReadHex(value);
         if (!offset) return "wants a hexadecimal address, such as 3E";
         line.Options.Offset = offset;
         return {};
     }},
    {"--records", "HEADER,SIZE",
     "cut the file into a header and records of SIZE bytes (decimal, or 0x for hexadecimal)",
     [](const std::string& value, TCommandLine& line) -> std::string {
         // "4,16" gives header 4 and size 16. Without a comma both stay empty and the test below
         // refuses the value.
         const size_t comma = value.find(',');
         const auto header = comma == std::string::npos ? std::nullopt : ReadCount(value.substr(0, comma));
         const auto size = comma == std::string::npos ? std::nullopt : ReadCount(value.substr(comma + 1));
         // A header of 0 is allowed, a record size of 0 is not. Nothing is stored until both
         // numbers have passed.
         if (!header || !size || *size == 0) return "wants a header size and a record size above 0, such as 4,16";
         line.Options.RecordHeader = header;
         line.Options.RecordSize = size;
         return {};
     }},
    {"--width", "N", "show one picture N bytes across, 1 to 4096 (decimal, or 0x for hexadecimal)",
     [](const std::string& value, TCommandLine& line) -> std::string {
         const auto width = ReadCount(value);
         // The range is checked on the 64-bit value, before the cast to int could cut it short.
         if (!width || *width < 1 || *width > 4096) return "wants a number of bytes from 1 to 4096, such as 40";
         line.Options.PictureWidth = int(*width);
         return {};
     }},
    {"--format", "NAME", "show pixels of this format: 1bit, planes2, planes3, planes4, planes8, packed2, packed4, "
                         "packed8, packed4lo; a console's: nes, gb, snes2, snes4, snes8, sms, md, gba4, gba8, oled; or "
                         "a format file (a name with / or .)",
     [](const std::string& value, TCommandLine& line) -> std::string {
         // Built-in names win over presets, and both over files, so a file called "nes" has to be
         // given as "./nes".
         if (const auto format = PixelFormatNamed(value)) {
             line.Options.Format = format;
         } else if (FormatPresetNamed(value)) {
             line.Options.FormatPreset = value;
         } else if (value.find_first_of("/.") != std::string::npos) {
             line.Options.FormatFile = value;
         } else {
             return "wants one of 1bit, planes2, planes3, planes4, planes8, packed2, packed4, packed8, packed4lo, "
                    "nes, gb, snes2, snes4, snes8, sms, md, gba4, gba8, oled, or a format file";
         }
         return {};
     }},
    {"--tiles", "WxH[,ACROSS]",
     "show a sheet of tiles W x H pixels (W 8 to 64 in steps of 8, H 1 to 64), ACROSS of them (1 to 256)",
     [](const std::string& value, TCommandLine& line) -> std::string {
         const std::string why = "wants a tile size and, if you like, how many across, such as 8x8 or 16x16,8";
         const size_t x = value.find('x'), comma = value.find(',');
         // A comma before the x is refused here because the unsigned length comma - x - 1 below
         // would wrap around.
         if (x == std::string::npos || (comma != std::string::npos && comma < x)) return why;
         const auto width = ReadCount(value.substr(0, x));
         // For "16x16,8" x is 2 and comma is 5, so the height is the 2 characters between them.
         const auto height = ReadCount(value.substr(x + 1, comma == std::string::npos ? std::string::npos : comma - x - 1));
         // Leaving ACROSS out gives 0, tiles as they stand; a written 0 is refused below.
         const auto across = comma == std::string::npos ? std::optional<int64_t>(0) : ReadCount(value.substr(comma + 1));
         if (!width || !height || !across || *width < 8 || *width > 64 || *width % 8 || *height < 1 || *height > 64 ||
             *across > 256 || (comma != std::string::npos && *across < 1))
             return why;
         line.Options.Tiles = TStartOptions::TTiles{int(*width), int(*height), int(*across)};
         return {};
     }},
    {"--palette", "FILE", "show pixel values in the colours of this palette (.gpl, .pal, .act or a PNG's)",
     [](const std::string& value, TCommandLine& line) -> std::string {
         if (value.empty()) return "wants the name of a palette file";
         line.Options.Palette = value;
         return {};
     }},
    {"--help", nullptr, "show this help and start nothing",
     [](const std::string&, TCommandLine& line) -> std::string {
         // Parsing goes on after this, so a bad option later still turns the result into an error.
         line.Help = true;
         return {};
     }},
};

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args,
                              const std::function<bool(const std::string&)>& namesFile) {
    TCommandLine line;
    if (!args.empty() && namesFile && namesFile(args.front())) {
        line.Options.Files = args;
        return line;
    }
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Matches only at the very start. A file name does not end the options: those after it are
        // still read.
        if (optionsEnd || arg.rfind("--", 0) != 0) {
            line.Options.Files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        // Only the first "=" splits, so "--palette=a=b.gpl" has the value "a=b.gpl". Without one,
        // substr takes the whole argument.
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const TOption* option = nullptr;
        for (const auto& o : kOptions)
            if (name == o.Name) option = &o;
        // Drops everything read so far, so a failed parse carries the error alone.
        auto fail = [&](const std::string& why) {
            line = {};
            line.Error = "tessarin: " + why + " (tessarin --help lists the options)";
            return line;
        };
        if (!option) return fail("unknown option " + name);
        std::string value;
        if (option->Value) {
            // The next argument is taken whatever it looks like, even "--", and stepping i keeps
            // it from being read again.
            if (equals != std::string::npos) value = arg.substr(equals + 1);
            else if (i + 1 < args.size()) value = args[++i];
            else return fail(name + " needs a value: " + name + " " + option->Value);
        } else if (equals != std::string::npos) {
            return fail(name + " takes no value");
        }
        if (const std::string why = option->Read(value, line); !why.empty())
            return fail(name + " " + value + ": " + why);
    }
    return line;
}

std::string CommandLineHelp() {
    std::string text =
        "Usage: tessarin [OPTION]... [FILE]\n"
        "Shows the bytes of FILE as a grid of bits that you can paint.\n\n";
    for (const auto& o : kOptions) {
        // Descriptions start at column 26, or two spaces after a longer name and placeholder.
        std::string left = std::string("  ") + o.Name + (o.Value ? std::string(" ") + o.Value : std::string());
        left.resize(std::max<size_t>(left.size() + 2, 26), ' ');
        text += left + o.Help + "\n";
    }
    // Added by hand because the parser handles "--" before it looks in the table.
    text += "  --                      end of the options: what follows is the file\n";
    return text;
}

}  // namespace tessarin
