#pragma once
// What the server requests need of the settings model. The settings dialog lives in the
// workstation, above this library, so the workstation registers a reader of its controls at
// start; it is called in the user-interface thread only.

#include <functional>
#include <string>

struct TServerSettings {
    std::string Ip, Port, Schema;                       // leIp, lePort, leSchema
    bool Direct = true, Default = false, Owner = false; // rbDirect, rbDefault, rbOwner
    std::string ProxyAdress, ProxyPort;                 // edProxyAdress, edProxyPort
    std::string UserName, Password;                     // the login's, in memory only
};

using TServerSettingsSource = std::function<TServerSettings()>;

// Without a source the values above (no server) are read.
void SetServerSettingsSource(TServerSettingsSource source);
// User-interface thread only.
TServerSettings ReadServerSettings();

// The folder of the request copies ("find_request.xml", "sql_request.xml", "sql_response.xml",
// "bad.sql"), with a trailing "/"; the workstation registers the per-user folder. Without a
// source: the temporary folder. Any thread.
void SetRequestCopyFolderSource(std::function<std::string()> source);
std::string RequestCopyFolder();
