#include "classFormFiles.h"

#include <algorithm>
#include <filesystem>

#include "SysUtils.h"
#include "XMLDoc.h"
#include "classLogger.h"
#include "getAppDataPath.h"

namespace fs = std::filesystem;

std::string PerUserFolder()
{
    std::string roaming;
    if (!GetAppDataPath(roaming))
        return TempFolder();
    return IncludeTrailingPathDelimiter(roaming) + ChangeFileExt(ExtractFileName(ExecutablePath()), "") + "/";
}

std::string ProgramFolder() { return ExtractFilePath(ExecutablePath()); }

namespace {

std::vector<std::string> FormFilesOf(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (SameText(ExtractFileExt(name), ".xml") && it->is_regular_file(ec))
            names.push_back(name);
    }
    // Name order, so the first file with an attribute is always the same one.
    std::sort(names.begin(), names.end());
    return names;
}

void LogSkipped(const std::string& path, const std::string& why)
{
    if (!Logger)
        return;
    try {
        Logger->Write(llWARN, laOPEN, lsXML, "Файл формы пропущен: " + path + " - " + why);
    } catch (const TLoggerException&) {
        // A log that cannot be written must not stop the search.
    }
}

} // namespace

std::string ScanFormFolder(const std::string& folder, const std::string& attribute, std::string& value,
                           std::vector<std::string>* list)
{
    const std::string dir = IncludeTrailingPathDelimiter(folder);
    for (const std::string& name : FormFilesOf(dir)) {
        const std::string path = dir + name;
        try {
            TXMLDocument doc(path);
            IXMLNode* root = doc.DocumentElement();
            if (!root->HasAttribute(attribute))
                continue;
            if (!list) {
                value = root->Attributes(attribute);
                return path;
            }
            list->push_back(path + ";" + root->Attributes(attribute));
        } catch (const EDOMParseError& e) {
            LogSkipped(path, e.Message);
        }
    }
    return {};
}

void SearchFormFiles(std::string& path, std::string& value, const std::string& attribute,
                     std::vector<std::string>* list)
{
    path = ScanFormFolder(PerUserFolder(), attribute, value, list);
    if (!list && !path.empty())
        return;
    std::string programPath = ScanFormFolder(ProgramFolder(), attribute, value, list);
    if (!list)
        path = programPath;
}

std::string FindFormFile(const std::string& attribute)
{
    std::string path, value;
    SearchFormFiles(path, value, attribute, nullptr);
    return path;
}

void ListFormFiles(std::vector<std::string>& list)
{
    std::string path, value;
    SearchFormFiles(path, value, "Name", &list);
}

std::string ResolveFormFileName(const std::string& name, const std::string& fallbackAttribute)
{
    if (name.empty())
        return FindFormFile(fallbackAttribute);
    // The listing takes ".XML" as well as ".xml"; so does the name that comes from it.
    if (LowerCase(name).find(".xml") == std::string::npos)
        return ProgramFolder() + name + ".xml";
    if (name.find(PathDelim) == std::string::npos) {
        // What the settings answer is a bare file name: the search folders hold it,
        // never a file of the same name that happens to lie in the current folder.
        for (const std::string& folder : {PerUserFolder(), ProgramFolder()})
            if (FileExists(folder + name))
                return folder + name;
    }
    return name;
}
