/*
 * Gathers chunks in one fixed buffer; comparing with the room left keeps a huge length from
 * wrapping.
 */
#include "classConcatenator.h"

#include <cstring>

CConcatenator::CConcatenator() : buffer_(new unsigned char[Capacity]) {}

bool CConcatenator::Append(const void* chunk, size_t length)
{
    if (length > Capacity - used_ || (length && !chunk))
        return false;
    std::memcpy(buffer_.get() + used_, chunk, length);
    used_ += length;
    return true;
}
