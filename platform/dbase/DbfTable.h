#pragma once
// A dBASE table file, checked and mapped into memory whole: its fields and its records,
// read as the raw bytes the file holds.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TDbfTable {
public:
    struct TField {
        std::string name; // as stored, without its padding
        char type;        // 'C', 'N', 'D', 'L', ...
        int offset;       // in the record, after the deletion flag
        int length;
    };

    // Raises EDatabaseError when the file cannot be read, is no dBASE table, or is
    // truncated or damaged, naming the file.
    explicit TDbfTable(const std::string& path);
    ~TDbfTable();
    TDbfTable(const TDbfTable&) = delete;
    TDbfTable& operator=(const TDbfTable&) = delete;

    const std::string& Path() const { return path_; }
    const std::vector<TField>& Fields() const { return fields_; }
    int FieldIndex(std::string_view name) const; // without regard to case; -1 when none
    int RecordCount() const { return recordCount_; }
    bool Deleted(int record) const;
    // The field's bytes; character fields without their trailing blanks, numbers also
    // without their leading ones.
    std::string_view Value(int record, int field) const;

private:
    const char* Record(int record) const;
    [[noreturn]] void Fail(const std::string& why) const;

    std::string path_;
    const char* data_ = nullptr; // the mapped file
    size_t size_ = 0;
    bool mapped_ = false;        // else data_ points into copy_
    std::string copy_;
    std::vector<TField> fields_;
    int recordCount_ = 0;
    int headerLength_ = 0;
    int recordLength_ = 0;
};

// The file of that name in the folder, whatever the case of its letters; empty when none.
std::string FindFileIgnoringCase(const std::string& folder, const std::string& name);
