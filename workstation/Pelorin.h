#pragma once
// The program's entry: the process-wide objects in their fixed order, and WinMain.

#include <string>

// Makes the process-wide objects, in the order later ones rely on; runs on every start.
void CreateProcessGlobals();

// The command line as the original start-up code hands it over: the arguments
// after the program's name. "-v FILE", split in two by a shell, comes back as "-vFILE".
std::string CommandLineOf(int argc, char** argv);

// "-v<file>" writes the version file; anything else starts the program. Answers the exit code.
int WinMain(const std::string& commandLine);

// Replaces the first occurrence of search in text; answers whether there was one.
bool ReplaceFirst(std::string& text, const std::string& search, const std::string& replacement);
