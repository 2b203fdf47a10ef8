/*
 * Parses an ini file once into sections and entries in memory, answers reads and writes from
 * there, and puts text back on disk only when UpdateFile runs. Each section keeps its entries in
 * file order with a hash index of folded names beside them, so lookups ignore case while writing
 * keeps the order and spelling first seen. Comments and other lines without a key travel along as
 * entries with an empty key; blank lines are dropped. Changes from WriteString and WriteFloat are
 * lost unless UpdateFile follows.
 */
#include "IniFiles.h"

#include "SysUtils.h"

#include <QString>

#include <fstream>
#include <sstream>
#include <string_view>
#include <unordered_map>

namespace {

struct Entry {
    std::string key;   // empty for a line that is no key=value pair
    std::string value; // the whole line for such lines
};

// The form of a name that SameText compares: names equal regardless of case fold alike.
std::string FoldName(const std::string& name)
{
    // ASCII names are folded by hand, without a conversion to QString and back; a single byte from
    // 0x80 up sends the whole name through Qt.
    bool ascii = true;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        std::string folded = name;
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = char(c + ('a' - 'A'));
        return folded;
    }
    return QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded().toStdString();
}

// Entries stay in file order for writing; the index finds a key without walking them.
struct Section {
    std::string name;
    std::vector<Entry> entries;
    // Maps a folded key to its position in entries, not to a pointer, so it survives growth of the
    // vector. Removing or reordering entries would make these positions wrong.
    std::unordered_map<std::string, size_t> index;

    Entry* FindKey(const std::string& key)
    {
        auto it = index.find(FoldName(key));
        return it == index.end() ? nullptr : &entries[it->second];
    }
    // Callers check FindKey first: emplace keeps an existing index entry, so a second Add of the
    // same key would append an entry that no lookup reaches.
    void Add(const std::string& key, const std::string& value)
    {
        index.emplace(FoldName(key), entries.size());
        entries.push_back({key, value});
    }
    void AddLine(const std::string& line) { entries.push_back({"", line}); }
};

// The byte-order mark some editors put at the start of a UTF-8 file.
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

} // namespace

struct TMemIniFile::Data {
    std::string fileName;
    std::vector<Section> sections;
    std::unordered_map<std::string, size_t> index;

    Section* Find(const std::string& name)
    {
        auto it = index.find(FoldName(name));
        return it == index.end() ? nullptr : &sections[it->second];
    }
    const Section* Find(const std::string& name) const
    {
        return const_cast<Data*>(this)->Find(name);
    }
    // The reference points into the sections vector and holds only until another section is added,
    // which may move them all.
    Section& FindOrAdd(const std::string& name)
    {
        if (Section* s = Find(name))
            return *s;
        index.emplace(FoldName(name), sections.size());
        sections.push_back({name, {}, {}});
        return sections.back();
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
    bool first = true;
    while (std::getline(in, line)) {
        // Left in place, the mark would stand before the first '[' and that header would not be
        // recognised.
        if (first && line.compare(0, Utf8Bom.size(), Utf8Bom) == 0)
            line.erase(0, Utf8Bom.size());
        first = false;
        // getline splits at the line feed alone, so a file with CR LF line ends leaves a carriage
        // return here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string t = Trim(line);
        if (t.empty())
            continue;
        if (t.front() == '[' && t.back() == ']') {
            // A header that occurs again, in whatever case, continues the first section of that
            // name, so their keys are merged.
            current = &d->FindOrAdd(t.substr(1, t.size() - 2));
            continue;
        }
        // Keys before any header belong to the section with the empty name.
        if (!current)
            current = &d->FindOrAdd("");
        // The key is trimmed, but the value stays exactly as it follows the first '=': "a = b=c"
        // gives the key "a" and the value " b=c".
        size_t eq = line.find('=');
        std::string key = eq == std::string::npos ? std::string() : Trim(line.substr(0, eq));
        // The second test keeps a commented-out pair such as ";a=1" as a plain line instead of
        // making ";a" a key.
        if (key.empty() || t.front() == ';') {
            current->AddLine(line);
            continue;
        }
        // For a repeated key the last value wins, in the place and spelling of the first.
        if (Entry* e = current->FindKey(key))
            e->value = line.substr(eq + 1);
        else
            current->Add(key, line.substr(eq + 1));
    }
}

TMemIniFile::~TMemIniFile() = default;

const std::string& TMemIniFile::FileName() const { return d->fileName; }

bool TMemIniFile::ValueExists(const std::string& section, const std::string& ident) const
{
    const Section* s = d->Find(section);
    return s && const_cast<Section*>(s)->FindKey(ident);
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& fallback) const
{
    const Section* s = d->Find(section);
    if (!s)
        return fallback;
    const Entry* e = const_cast<Section*>(s)->FindKey(ident);
    return e ? e->value : fallback;
}

void TMemIniFile::WriteString(const std::string& section, const std::string& ident,
                              const std::string& value)
{
    Section* s = &d->FindOrAdd(section);
    // A line break inside a value would break the file's lines apart.
    std::string clean = StringReplace(StringReplace(value, "\r", " ", rfReplaceAll), "\n", " ",
                                      rfReplaceAll);
    if (Entry* e = s->FindKey(ident))
        e->value = clean;
    else
        s->Add(ident, clean);
}

double TMemIniFile::ReadFloat(const std::string& section, const std::string& ident,
                              double fallback) const
{
    std::string text = ReadString(section, ident, "");
    // A key stored with an empty value gives the fallback as well, not a conversion error.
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
        // The section for keys before any header comes out as "[]", which the constructor reads
        // back as the same empty name.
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
