/*
 * The constructor does all the checking: it maps the file, or reads it where mapping fails, then
 * verifies header, field descriptors and record count against the file's size. After that Record,
 * Deleted and Value can compute addresses without looking at the size again. They do not check the
 * numbers they are given, so callers must stay within RecordCount and Fields. Values are views
 * into the file's bytes and last no longer than the table object.
 */
#include "DbfTable.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "FileDescriptor.h"
#include "SysUtils.h"
#include "System.h"

namespace {

const int HeaderSize = 32;
const int DescriptorSize = 32;

uint32_t Little32(const char* p)
{
    // Read as unsigned, since a plain char of 0x80 or more could be negative and spoil the higher
    // bits. The bytes 10 27 00 00 (hex) give 10000.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint16_t Little16(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint16_t(b[0] | b[1] << 8);
}

// The first bytes of dBASE III, dBASE IV, FoxBase and FoxPro tables, with and without memos.
bool KnownVersion(unsigned char v)
{
    switch (v) {
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x30: case 0x31: case 0x32: case 0x43:
    case 0x63: case 0x83: case 0x8B: case 0x8E: case 0xCB: case 0xF5: case 0xFB:
        return true;
    }
    return false;
}

} // namespace

TDbfTable::TDbfTable(const std::string& path) : path_(path)
{
    TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        Fail(std::strerror(errno));
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0)
        Fail(std::strerror(errno));
    // Opening a folder for reading succeeds, so it has to be turned away here.
    if (!S_ISREG(st.st_mode))
        Fail("not a file");
    size_ = size_t(st.st_size);
    // Guarantees that the fixed header bytes read below exist, and keeps an empty file from mmap,
    // which refuses a length of 0.
    if (size_ < size_t(HeaderSize + 1))
        Fail("the file is too short for a dBASE table");
    // A mapping stays valid after its descriptor is closed, so the descriptor can be local to the
    // constructor.
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file.Get(), 0);
    if (p != MAP_FAILED) {
        data_ = static_cast<const char*>(p);
        mapped_ = true;
    } else {
        // A file system that cannot map files: read it instead.
        copy_ = LoadFileBytes(path);
        data_ = copy_.data();
        // The file is read anew and may have another size by now, so the length is taken and
        // checked again.
        size_ = copy_.size();
        if (size_ < size_t(HeaderSize + 1))
            Fail("the file is too short for a dBASE table");
    }
    // The destructor does not run for an object whose constructor throws, so the mapping has to be
    // released here.
    try {
        if (!KnownVersion(static_cast<unsigned char>(data_[0])))
            Fail("not a dBASE table");
        const uint32_t count = Little32(data_ + 4);
        headerLength_ = Little16(data_ + 8);
        recordLength_ = Little16(data_ + 10);
        // The least header is 32 + 32 + 1 = 65 bytes, for one field and the end mark. The upper
        // bound keeps the descriptor loop inside the file.
        if (headerLength_ < HeaderSize + DescriptorSize + 1 || size_t(headerLength_) > size_)
            Fail("the header is damaged");
        int offset = 0;
        // Ends at the carriage return that closes the list, or where no whole descriptor fits any
        // more.
        for (int at = HeaderSize; at + DescriptorSize <= headerLength_ && data_[at] != '\r'; at += DescriptorSize) {
            const char* d = data_ + at;
            TField f;
            // The name has 11 bytes and need not end in a zero, so the search for its end is
            // bounded.
            f.name = std::string(d, ::strnlen(d, 11));
            f.name = Trim(f.name);
            f.type = d[11];
            // Through unsigned char, or lengths above 127 could turn negative.
            f.length = static_cast<unsigned char>(d[16]);
            f.offset = offset;
            if (f.name.empty() || f.length == 0)
                Fail("field " + IntToStr(int64_t(fields_.size()) + 1) + " is damaged");
            offset += f.length;
            fields_.push_back(std::move(f));
        }
        if (fields_.empty())
            Fail("the table has no fields");
        // The extra byte is the deletion flag: fields of 10 and 20 bytes need a record length of
        // 31.
        if (offset + 1 != recordLength_)
            Fail("the record length does not fit the fields");
        // The first test makes the later cast to int valid. The size is computed in 64 bits, where
        // the product cannot overflow. Bytes after the last record are allowed.
        if (count > uint32_t(INT32_MAX) ||
            uint64_t(headerLength_) + uint64_t(count) * uint64_t(recordLength_) > size_)
            Fail("the file is truncated: it holds fewer than its " + IntToStr(count) + " records");
        recordCount_ = int(count);
    } catch (...) {
        if (mapped_)
            ::munmap(const_cast<char*>(data_), size_);
        throw;
    }
}

TDbfTable::~TDbfTable()
{
    if (mapped_)
        ::munmap(const_cast<char*>(data_), size_);
}

void TDbfTable::Fail(const std::string& why) const
{
    throw EDatabaseError("Cannot read the table " + path_ + ": " + why);
}

int TDbfTable::FieldIndex(std::string_view name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (SameText(fields_[i].name, name))
            return int(i);
    return -1;
}

const char* TDbfTable::Record(int record) const
{
    // Record numbers start at 0, though messages count from 1. Multiplying as size_t keeps large
    // tables from overflowing an int.
    return data_ + headerLength_ + size_t(record) * size_t(recordLength_);
}

bool TDbfTable::Deleted(int record) const
{
    const char flag = *Record(record);
    if (flag == '*')
        return true;
    // A record that does not begin with a flag shows that the layout is not the header's.
    if (flag != ' ')
        Fail("record " + IntToStr(record + 1) + " is damaged");
    return false;
}

std::string_view TDbfTable::Value(int record, int field) const
{
    const TField& f = fields_[size_t(field)];
    // The 1 steps over the deletion flag, which f.offset does not count.
    std::string_view v(Record(record) + 1 + f.offset, size_t(f.length));
    while (!v.empty() && (v.back() == ' ' || v.back() == '\0'))
        v.remove_suffix(1);
    // Numbers are stored right-aligned, so "   42" becomes "42". One that is all blanks comes out
    // empty, not as 0.
    if (f.type == 'N' || f.type == 'F')
        while (!v.empty() && v.front() == ' ')
            v.remove_prefix(1);
    return v;
}

std::string FindFileIgnoringCase(const std::string& folder, const std::string& name)
{
    namespace fs = std::filesystem;
    const std::string dir = IncludeTrailingPathDelimiter(folder);
    std::error_code ec;
    // The exact name is tried first; it saves the scan and wins over entries that differ only in
    // case.
    if (fs::is_regular_file(dir + name, ec))
        return dir + name;
    // The iterator resets ec, so a failed lookup above does not stop the scan. A folder that
    // cannot be listed gives an empty result, not an exception.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (SameText(entry, name) && it->is_regular_file(ec))
            return dir + entry;
    }
    return {};
}
