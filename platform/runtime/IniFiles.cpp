#include "IniFiles.h"

#include "SysUtils.h"

#include <fstream>
#include <sstream>

namespace {

struct Entry {
    std::string key;   // empty for a line that is no key=value pair
    std::string value; // the whole line for such lines
};

struct Section {
    std::string name;
    std::vector<Entry> entries;
};

bool SameName(const std::string& a, const std::string& b) { return SameText(a, b); }

} // namespace

struct TMemIniFile::Data {
    std::string fileName;
    std::vector<Section> sections;

    Section* Find(const std::string& name)
    {
        for (auto& s : sections)
            if (SameName(s.name, name))
                return &s;
        return nullptr;
    }
    const Section* Find(const std::string& name) const
    {
        return const_cast<Data*>(this)->Find(name);
    }
    static Entry* FindKey(Section& s, const std::string& key)
    {
        for (auto& e : s.entries)
            if (!e.key.empty() && SameName(e.key, key))
                return &e;
        return nullptr;
    }
};

TMemIniFile::TMemIniFile(const std::string& fileName) : d(std::make_unique<Data>())
{
    d->fileName = fileName;
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return;
    Section* current = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string t = Trim(line);
        if (t.empty())
            continue;
        if (t.front() == '[' && t.back() == ']') {
            std::string name = t.substr(1, t.size() - 2);
            current = d->Find(name);
            if (!current) {
                d->sections.push_back({name, {}});
                current = &d->sections.back();
            }
            continue;
        }
        // Keys before any header belong to the section with the empty name.
        if (!current) {
            current = d->Find("");
            if (!current) {
                d->sections.push_back({"", {}});
                current = &d->sections.back();
            }
        }
        size_t eq = line.find('=');
        std::string key = eq == std::string::npos ? std::string() : Trim(line.substr(0, eq));
        if (key.empty() || t.front() == ';') {
            current->entries.push_back({"", line});
            continue;
        }
        if (Entry* e = Data::FindKey(*current, key))
            e->value = line.substr(eq + 1);
        else
            current->entries.push_back({key, line.substr(eq + 1)});
    }
}

TMemIniFile::~TMemIniFile() = default;

const std::string& TMemIniFile::FileName() const { return d->fileName; }

bool TMemIniFile::ValueExists(const std::string& section, const std::string& ident) const
{
    const Section* s = d->Find(section);
    return s && Data::FindKey(const_cast<Section&>(*s), ident);
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& fallback) const
{
    const Section* s = d->Find(section);
    if (!s)
        return fallback;
    const Entry* e = Data::FindKey(const_cast<Section&>(*s), ident);
    return e ? e->value : fallback;
}

void TMemIniFile::WriteString(const std::string& section, const std::string& ident,
                              const std::string& value)
{
    Section* s = d->Find(section);
    if (!s) {
        d->sections.push_back({section, {}});
        s = &d->sections.back();
    }
    // A line break inside a value would break the file's lines apart.
    std::string clean = StringReplace(StringReplace(value, "\r", " ", rfReplaceAll), "\n", " ",
                                      rfReplaceAll);
    if (Entry* e = Data::FindKey(*s, ident))
        e->value = clean;
    else
        s->entries.push_back({ident, clean});
}

double TMemIniFile::ReadFloat(const std::string& section, const std::string& ident,
                              double fallback) const
{
    std::string text = ReadString(section, ident, "");
    return text.empty() ? fallback : StrToFloat(text);
}

void TMemIniFile::WriteFloat(const std::string& section, const std::string& ident, double value)
{
    WriteString(section, ident, FloatToStr(value));
}

std::vector<std::string> TMemIniFile::ReadSection(const std::string& section) const
{
    std::vector<std::string> keys;
    if (const Section* s = d->Find(section))
        for (const auto& e : s->entries)
            if (!e.key.empty())
                keys.push_back(e.key);
    return keys;
}

void TMemIniFile::UpdateFile()
{
    std::ostringstream out;
    for (const auto& s : d->sections) {
        out << '[' << s.name << "]\n";
        for (const auto& e : s.entries) {
            if (e.key.empty())
                out << e.value << '\n';
            else
                out << e.key << '=' << e.value << '\n';
        }
        out << '\n';
    }
    SaveFileBytes(d->fileName, out.str());
}
