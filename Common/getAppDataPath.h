#pragma once
// The user's roaming application-data folder and the per-user folder inside it,
// named after the executable, which holds the ini file, the log and the request copies.

#include <string>

// The roaming folder, without a trailing "/"; false when it cannot be told. Makes no folder.
bool GetAppDataPath(std::string& path);

// The ini file's path in the per-user folder named after name (empty: the executable's
// file name), with the extension ".ini". Makes that folder when it is missing.
std::string GetIniFileName(const std::string& name);
