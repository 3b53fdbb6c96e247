#pragma once

#include <optional>
#include <string>

namespace tollaven {

// "--help" or "--version" given as the only argument: the text to print on
// standard output before ending. Any other command line is a site to show.
std::optional<std::string> InformationText(int argc, const char* const* argv);

}  // namespace tollaven
