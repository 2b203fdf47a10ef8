#pragma once
// The program's entry: the process-wide objects in their fixed order, and WinMain.

#include <string>

// Makes the process-wide objects, in the order later ones rely on; runs on every start.
void CreateProcessGlobals();

// The command line as the original start-up code hands it over: the arguments after the
// program's name, joined by one blank. "-v FILE", split in two by a shell, comes back as
// "-vFILE"; words after the file name join it, each after one blank.
std::string CommandLineOf(int argc, char** argv);

// "-v<file>" writes the version file; anything else starts the program. Answers the exit code.
int WinMain(const std::string& commandLine);

// Opens the application help at that context; without a help file, says that there is none.
void ShowHelp(int context);

// The program's own window icon, for every window of the run.
void SetProgramIcon();

// Replaces the first occurrence of search in text; answers whether there was one.
bool ReplaceFirst(std::string& text, const std::string& search, const std::string& replacement);
