#pragma once
// The command line: tessarin [OPTION]... [FILE]. Plain C++, so that every case is a
// table row. An option is an argument that starts with "--" ("--offset 3E" or
// "--offset=3E"); "--" ends the options, so a file whose name starts with "--" can
// still be named after it. Any other argument is a file: the first one is opened and
// the rest are ignored, as ever, so a file named like "-reverse" needs no "--".
// Adding an option is adding a row to the table in CommandLine.cpp.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "view/PixelFormat.h"

namespace tessarin {

// What the command line asks of the window once it has opened the file.
struct TStartOptions {
    std::vector<std::string> Files;  // the arguments that are no options, in order
    std::optional<int64_t> Offset;   // the lead column's top row
    std::optional<int64_t> RecordHeader, RecordSize;
    std::optional<int> PictureWidth;  // bytes across one picture
    std::optional<TNamedFormat> Format;  // the pixel format
    std::optional<std::string> Palette;  // a palette file
    // A ready-made format by its name, or a format file: what --format names otherwise.
    std::optional<std::string> FormatPreset, FormatFile;
    // Tiles of WIDTH x HEIGHT pixels, ACROSS of them (0: as they stand) on a sheet.
    struct TTiles {
        int Width = 8, Height = 8, Across = 0;
        friend bool operator==(const TTiles&, const TTiles&) = default;
    };
    std::optional<TTiles> Tiles;
    friend bool operator==(const TStartOptions&, const TStartOptions&) = default;
};

struct TCommandLine {
    TStartOptions Options;
    bool Help = false;  // --help: print CommandLineHelp() and start nothing
    // One line for standard error when the arguments cannot be read; empty otherwise.
    std::string Error;
};

// Reads the arguments after the program's name. A first argument for which namesFile
// says it names an existing file is that file, whatever it looks like, and the rest
// are ignored, as they always were.
TCommandLine ParseCommandLine(const std::vector<std::string>& args,
                              const std::function<bool(const std::string&)>& namesFile = {});

// The usage and every option, one a line, for --help.
std::string CommandLineHelp();

}  // namespace tessarin
