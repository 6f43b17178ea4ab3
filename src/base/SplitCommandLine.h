// How a Windows command line is split into arguments: at blanks (spaces and tabs); a stretch in
// double quotes may hold blanks and loses its quotes, so "C:\My Setup"\x reads as C:\My Setup\x.
// The launcher splits its own command line this way, and the POSIX twin splits the command lines
// it starts the same way, so both read a command line alike.
#pragma once

#include <string>
#include <vector>

namespace cv {

// Every item of commandLine, the program name first.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

}  // namespace cv
