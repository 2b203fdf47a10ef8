#pragma once
// The user's roaming application-data folder and the per-user folder inside it,
// named after the executable, which holds the ini file, the log and the request copies.

#include <string>

// The roaming folder, without a trailing "/": the configuration folder the environment
// names, else ".config" in the account's home folder; false when neither can be told.
// Makes no folder.
bool GetAppDataPath(std::string& path);

// The ini file's path in the per-user folder named after name (empty: the executable's
// file name), with the extension ".ini". Makes that folder (mode 0700) when it is missing.
// Raises Exception when no folder of the user's own can be found.
std::string GetIniFileName(const std::string& name);
