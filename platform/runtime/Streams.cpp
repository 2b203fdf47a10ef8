/*
 * Implements the stream operations on two backings, a byte vector and a file descriptor. The base
 * class builds Size, ReadBuffer, WriteBuffer and CopyFrom on the virtual Read, Write and Seek, so
 * a new stream type needs little more than those. Read and Write report how many bytes moved and
 * leave a shortfall to the caller; the Buffer variants turn it into an exception. Each stream has
 * one position shared by reading and writing.
 */
#include "Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "SysUtils.h"

// Measures by seeking to the end and then back, so the position is unchanged afterwards. It needs
// a stream that can seek.
int64_t TStream::Size()
{
    int64_t here = Position();
    int64_t size = Seek(0, soEnd);
    Seek(here, soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // Zero means the whole source, not nothing: the source is rewound first, and its size becomes
    // the count that is returned.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    char chunk[65536];
    int64_t left = count;
    while (left > 0) {
        int64_t n = std::min<int64_t>(left, sizeof chunk);
        // A source that ends before count bytes raises EReadError here; the chunks copied before
        // that stay in this stream.
        source.ReadBuffer(chunk, n);
        WriteBuffer(chunk, n);
        left -= n;
    }
    return count;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    // Seek may leave the position beyond the end, where Size() - position_ is negative; the outer
    // max turns that into a read of 0 bytes.
    int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, Size() - position_));
    if (n > 0)
        std::memcpy(buffer, data_.data() + position_, size_t(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    if (position_ == Size()) {
        // Appending: no zero fill of bytes that are written at once anyway.
        const char* bytes = static_cast<const char*>(buffer);
        data_.insert(data_.end(), bytes, bytes + count);
        position_ += count;
        return count;
    }
    // With the position beyond the end, resize fills the gap with zeros: size 4, position 6 and 2
    // bytes to write give size 8, with bytes 4 and 5 zero.
    if (position_ + count > Size())
        data_.resize(size_t(position_ + count));
    std::memcpy(data_.data() + position_, buffer, size_t(count));
    position_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : Size();
    // Clamped at the start but not at the end: with 10 bytes, -4 from soEnd gives 6 and +4 gives
    // 14. The stream itself grows only on a later Write.
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
}

void TMemoryStream::SetSize(int64_t size)
{
    data_.resize(size_t(std::max<int64_t>(0, size)));
    // After shrinking, the position is pulled back to the new end, so that the next Write appends
    // instead of leaving a gap.
    position_ = std::min(position_, Size());
}

void TMemoryStream::Clear()
{
    data_.clear();
    position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    std::string bytes = LoadFileBytes(fileName);
    data_.assign(bytes.begin(), bytes.end());
    position_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) const
{
    SaveFileBytes(fileName, std::string_view(data_.data(), data_.size()));
}

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : fileName_(fileName)
{
    // fmCreate is a mask of several bits and counts only when all of them are set. It overrides
    // the access bits and opens for both reading and writing.
    const bool create = (mode & fmCreate) == fmCreate;
    const unsigned access = create ? fmOpenReadWrite : (mode & 0x3);
    int flags = access == fmOpenRead ? O_RDONLY : access == fmOpenWrite ? O_WRONLY : O_RDWR;
    if (create)
        flags |= O_CREAT;
    // A new file is its owner's alone; an existing one keeps the mode it has.
    fd_.Reset(::open(fileName.c_str(), flags | O_CLOEXEC, 0600));
    // A throw from here closes the file too: a half-made stream still destroys its members.
    auto fail = [&](int err) {
        std::string text = std::string(create ? "Cannot create file \"" : "Cannot open file \"") +
                           fileName + "\". " + std::strerror(err);
        if (create)
            throw EFCreateError(text);
        throw EFOpenError(text);
    };
    if (!fd_)
        fail(errno);
    // Other writers are kept out by an exclusive advisory lock.
    const unsigned share = mode & 0xF0;
    // LOCK_NB makes a held lock fail at once instead of waiting. The lock goes when the descriptor
    // is closed, so it lasts as long as the stream.
    if (create || share == fmShareExclusive || share == fmShareDenyWrite) {
        if (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0)
            fail(errno);
    }
    // Emptied only after the lock is held: O_TRUNC in the open call would wipe a file that another
    // writer still has locked.
    if (create && ::ftruncate(fd_.Get(), 0) != 0)
        fail(errno);
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    char* p = static_cast<char*>(buffer);
    int64_t done = 0;
    // One read call may deliver less than asked, so it repeats until count is reached, the file
    // ends or an error occurs. An interrupted call is simply repeated.
    while (done < count) {
        ssize_t n = ::read(fd_.Get(), p + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    const char* p = static_cast<const char*>(buffer);
    int64_t done = 0;
    // Continues after partial writes; an error ends the loop, and the smaller result lets
    // WriteBuffer raise.
    while (done < count) {
        ssize_t n = ::write(fd_.Get(), p + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    return ::lseek(fd_.Get(), offset, whence);
}

// ftruncate leaves the file position alone, so after shrinking it can lie beyond the end, unlike
// in TMemoryStream.
void TFileStream::SetSize(int64_t size)
{
    if (::ftruncate(fd_.Get(), size) != 0)
        throw EWriteError("Stream write error");
}
