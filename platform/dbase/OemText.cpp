#include "OemText.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

#include "System.h"

namespace {

struct TIconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using TConverter = std::unique_ptr<void, TIconvCloser>;

TConverter OpenConverter(const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw Exception(std::string("No conversion from ") + from + " to " + to);
    return TConverter(cd);
}

// Converts text; a sequence that cannot be converted becomes "?" and makes the answer false.
bool Convert(const char* to, const char* from, std::string_view text, std::string& out)
{
    // One converter a thread: opening one costs more than converting a short text.
    thread_local TConverter toOem, fromOem;
    TConverter& slot = std::string_view(to) == "CP866" ? toOem : fromOem;
    if (!slot)
        slot = OpenConverter(to, from);
    iconv_t cd = static_cast<iconv_t>(slot.get());
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    out.clear();
    bool whole = true;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buffer, size_t(o - buffer));
        if (rc != size_t(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: skip one character of the input (a UTF-8 lead byte and its tail).
        whole = false;
        out.push_back('?');
        size_t skip = 1;
        while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
            ++skip;
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return whole;
}

} // namespace

std::string OemToAnsiText(std::string_view oem)
{
    std::string out;
    Convert("UTF-8", "CP866", oem, out);
    return out;
}

bool AnsiToOemText(std::string_view text, std::string& out) { return Convert("CP866", "UTF-8", text, out); }

std::string AnsiToOemText(std::string_view text)
{
    std::string out;
    AnsiToOemText(text, out);
    return out;
}
