#pragma once
// Byte streams: the abstract stream, a memory stream and a file stream whose
// share modes keep other writers out (through an advisory lock on Linux).

#include <cstdint>
#include <string>
#include <vector>

#include "FileDescriptor.h"
#include "System.h"

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
    PLATFORM_CLASS(TStream)
public:
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t size) = 0;

    // Raise EReadError / EWriteError when not every byte moved.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    void WriteString(const std::string& bytes) { WriteBuffer(bytes.data(), int64_t(bytes.size())); }
    // Copies count bytes from source's position; 0 copies the whole source from its start.
    int64_t CopyFrom(TStream& source, int64_t count);
};

class TMemoryStream : public TStream {
    PLATFORM_CLASS(TMemoryStream)
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return int64_t(data_.size()); }
    void SetSize(int64_t size) override;

    void Clear();
    char* Memory() { return data_.data(); }
    const char* Memory() const { return data_.data(); }
    std::string Bytes() const { return std::string(data_.begin(), data_.end()); }
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

private:
    std::vector<char> data_;
    int64_t position_ = 0;
};

// Open modes and share modes, combined with "|".
enum : unsigned {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

class TFileStream : public TStream {
    PLATFORM_CLASS(TFileStream)
public:
    // Raises EFOpenError, or EFCreateError for fmCreate. A file that another
    // writer holds cannot be opened with fmShareDenyWrite, fmShareExclusive or fmCreate.
    TFileStream(const std::string& fileName, unsigned mode);
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    TFileDescriptor fd_;
};
