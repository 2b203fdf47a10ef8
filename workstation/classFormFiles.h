#pragma once
// Finding form description files: ".xml" files of the per-user folder and then of
// the program folder, chosen by an attribute of their root element.

#include <string>
#include <vector>

// The per-user folder (the roaming folder and the executable's base name), with a
// trailing "/"; the temporary folder when the roaming folder cannot be told.
std::string PerUserFolder();
// The folder of the executable, with a trailing "/".
std::string ProgramFolder();

// One folder's part of the search. With no list: the path of the first file whose
// root has the attribute, its text in value. With a list: adds "path;text" for every
// such file and answers the empty text. Files are taken in name order whatever the
// case of ".xml"; a file that cannot be read or parsed is skipped and logged.
std::string ScanFormFolder(const std::string& folder, const std::string& attribute, std::string& value,
                           std::vector<std::string>* list);

// The search of both folders, per-user folder first; with no list it stops at the first match.
void SearchFormFiles(std::string& path, std::string& value, const std::string& attribute,
                     std::vector<std::string>* list);

// The path of the first form file whose root has the attribute; empty when none.
std::string FindFormFile(const std::string& attribute);

// Adds "path;caption" for every form file whose root has a Name attribute, in both folders.
void ListFormFiles(std::vector<std::string>& list);

// The file a form designer opens for a given name. A name without ".xml" (in any case) is the program
// folder's name + ".xml"; a bare file name is looked up in the per-user folder, then the
// program folder, then the current folder; a path is used as it stands. An empty name
// is the first form file with the fallback attribute ("About" or "Find").
std::string ResolveFormFileName(const std::string& name, const std::string& fallbackAttribute);
