#pragma once
// The buffer a photograph is downloaded into: allocated once, refilled for every photo.

#include <cstddef>
#include <memory>

class CConcatenator {
public:
    static constexpr size_t Capacity = 0x800000;

    CConcatenator();
    // Copies the chunk behind the bytes used; refuses (false, nothing copied) one that
    // would pass the buffer's end.
    bool Append(const void* chunk, size_t length);
    void Reset() { used_ = 0; }
    size_t Count() const { return used_; }
    const unsigned char* Data() const { return buffer_.get(); }

private:
    std::unique_ptr<unsigned char[]> buffer_;
    size_t used_ = 0;
};
