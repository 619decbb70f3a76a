// The command line: files, --offset, --records, --help, "--" and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace tessarin {
namespace {

// Feeds lists of arguments, without a program name, to ParseCommandLine and compares the error
// text, the help flag and the options that come back with what each row of a table expects. The
// accepted forms come first, then the refused ones, then the text of CommandLineHelp. An empty
// Error stands for success, and a refused command line must hand back options as if none had been
// given.
TEST(CommandLine, ReadsOptionsAndFiles) {
    // Arguments go by position, in the order TStartOptions takes them. What a row leaves out, or
    // skips with {}, is expected to be unset, so a row also checks that its options touch no other
    // field.
    auto options = [](std::vector<std::string> files, std::optional<int64_t> offset = {},
                      std::optional<int64_t> header = {}, std::optional<int64_t> size = {},
                      std::optional<int> width = {}, std::optional<TNamedFormat> format = {},
                      std::optional<std::string> palette = {}, std::optional<std::string> preset = {},
                      std::optional<std::string> formatFile = {}, std::optional<TStartOptions::TTiles> tiles = {}) {
        return TStartOptions{std::move(files), offset, header, size, width, format, palette, preset, formatFile, tiles};
    };
    // An offset is hexadecimal with or without 0x, while widths and records are decimal unless
    // they carry 0x: "10" is 16 as an offset, but "4,16" is 4 and 16 as records. A --format option
    // fills one of three fields: planes2 a format, snes4 a preset name, ./my.fmt a file name.
    // Tiles without a count, as in 16x24, leave the third number 0.
    const struct {
        const char* name;
        std::vector<std::string> args;
        TStartOptions expected;
    } cases[] = {
        {"nothing", {}, options({})},
        {"a file", {"font.psf"}, options({"font.psf"})},
        {"the first file opens, the rest stay as ever", {"a", "b"}, options({"a", "b"})},
        {"a file named like a Qt option", {"-reverse"}, options({"-reverse"})},
        {"offset in hexadecimal", {"--offset", "3E", "f"}, options({"f"}, 0x3E)},
        {"offset with 0x and =", {"--offset=0x3e", "f"}, options({"f"}, 0x3E)},
        {"records in decimal", {"f", "--records", "4,16"}, options({"f"}, {}, 4, 16)},
        {"records in hexadecimal", {"--records=0x20,0x20", "f"}, options({"f"}, {}, 32, 32)},
        {"both, the last offset counts", {"--offset", "1", "--records", "0,8", "--offset", "10", "f"},
         options({"f"}, 0x10, 0, 8)},
        {"a picture width with an offset", {"--width", "40", "--offset", "B", "p.pbm"},
         options({"p.pbm"}, 0xB, {}, {}, 40)},
        {"the widest picture, in hexadecimal", {"--width=0x1000", "f"}, options({"f"}, {}, {}, {}, 4096)},
        {"a planar format and a palette", {"--format", "planes2", "--palette=gb.gpl", "f"},
         options({"f"}, {}, {}, {}, {}, TNamedFormat{TPixelFormat::Planes2, false}, "gb.gpl")},
        {"packed nibbles from the low bits", {"--format=packed4lo", "f"},
         options({"f"}, {}, {}, {}, {}, TNamedFormat{TPixelFormat::Packed4, true})},
        {"a console's format and tiles", {"--format", "snes4", "--tiles", "8x8,32", "f"},
         options({"f"}, {}, {}, {}, {}, {}, {}, "snes4", {}, TStartOptions::TTiles{8, 8, 32})},
        {"a format file, tiles as they stand across", {"--format=./my.fmt", "--tiles=16x24", "f"},
         options({"f"}, {}, {}, {}, {}, {}, {}, {}, "./my.fmt", TStartOptions::TTiles{16, 24, 0})},
        {"-- ends the options", {"--", "--x"}, options({"--x"})},
        {"-- then more", {"--offset", "2", "--", "--help", "--"}, options({"--help", "--"}, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TCommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.Error, "");
        // Holds for the last row too, where --help follows -- and is therefore a file name.
        EXPECT_FALSE(line.Help);
        EXPECT_EQ(line.Options, c.expected);
    }
    EXPECT_TRUE(ParseCommandLine({"f", "--help"}).Help);
    // A first argument that names an existing file opens it, options or not.
    const auto existing = [](const std::string& name) { return name == "--x"; };
    // With --x taken as a file, the arguments after it are files as well: --offset and 3 become
    // names and the offset stays unset.
    EXPECT_EQ(ParseCommandLine({"--x", "--offset", "3"}, existing).Options, options({"--x", "--offset", "3"}));
    // Only as the first: later it is read as an option.
    EXPECT_EQ(ParseCommandLine({"--offset", "3", "--x"}, existing).Error.rfind("tessarin: unknown option --x", 0), 0u);
    // The lookup knows only --x, so --y is refused even in first place.
    EXPECT_EQ(ParseCommandLine({"--y"}, existing).Error.rfind("tessarin: unknown option --y", 0), 0u);
}

TEST(CommandLine, RefusesWithOneLine) {
    const struct {
        std::vector<std::string> args;
        // Just the start of the message, so that a row need not repeat what follows, such as the
        // rest of the format names. The offset 2000000000000000 is 2 to the power 61, which would
        // fit an int64_t, so the accepted range ends below the type's.
        std::string error;
    } cases[] = {
        {{"--x"}, "tessarin: unknown option --x"},
        {{"f", "--wide=3"}, "tessarin: unknown option --wide"},
        {{"--width", "0"}, "tessarin: --width 0: wants a number of bytes from 1 to 4096"},
        {{"--width", "4097"}, "tessarin: --width 4097: wants a number of bytes from 1 to 4096"},
        {{"--width", "x"}, "tessarin: --width x: wants a number of bytes from 1 to 4096"},
        {{"--offset"}, "tessarin: --offset needs a value: --offset HEX"},
        {{"--offset", "G1"}, "tessarin: --offset G1: wants a hexadecimal address"},
        {{"--offset", "-3"}, "tessarin: --offset -3: wants a hexadecimal address"},
        {{"--offset", "2000000000000000"}, "tessarin: --offset 2000000000000000: wants a hexadecimal address"},
        {{"--records", "16"}, "tessarin: --records 16: wants a header size and a record size above 0"},
        {{"--records", "4,0"}, "tessarin: --records 4,0: wants a header size and a record size above 0"},
        {{"--records", "4,x"}, "tessarin: --records 4,x: wants a header size and a record size above 0"},
        {{"--records", " 4,16"}, "tessarin: --records  4,16: wants a header size and a record size above 0"},
        {{"--help=yes"}, "tessarin: --help takes no value"},
        {{"--format", "planes5"}, "tessarin: --format planes5: wants one of 1bit, planes2"},
        {{"--format=Packed4", "f"}, "tessarin: --format Packed4: wants one of"},
        {{"--palette="}, "tessarin: --palette : wants the name of a palette file"},
        {{"--format", "nes8"}, "tessarin: --format nes8: wants one of"},
        {{"--tiles", "8"}, "tessarin: --tiles 8: wants a tile size"},
        {{"--tiles", "12x8"}, "tessarin: --tiles 12x8: wants a tile size"},
        {{"--tiles", "8x65"}, "tessarin: --tiles 8x65: wants a tile size"},
        {{"--tiles", "8x8,0"}, "tessarin: --tiles 8x8,0: wants a tile size"},
        {{"--tiles", "8x8,257"}, "tessarin: --tiles 8x8,257: wants a tile size"},
    };
    for (const auto& c : cases) {
        const TCommandLine line = ParseCommandLine(c.args);
        // rfind with position 0 can match only at the very beginning, which makes this a test for
        // a prefix.
        EXPECT_EQ(line.Error.rfind(c.error, 0), 0u) << line.Error;
        EXPECT_EQ(line.Error.find('\n'), std::string::npos) << line.Error;
        // A file read before the bad option is dropped too: f in front of --wide=3 must not show
        // up in the options.
        EXPECT_EQ(line.Options, TStartOptions{}) << c.error;
    }
}

TEST(CommandLine, HelpNamesEveryOption) {
    const std::string help = CommandLineHelp();
    // The spaces around the last entry keep it from matching the start of another option such as
    // --help.
    for (const char* option : {"--offset HEX", "--records HEADER,SIZE", "--width N", "--help", "  -- "})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_EQ(help.rfind("Usage: tessarin [OPTION]... [FILE]\n", 0), 0u);
}

}  // namespace
}  // namespace tessarin
