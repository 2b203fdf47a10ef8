// The emulator's HTTP request head parser: any head is accepted or refused with a status.
#include "FuzzSupport.h"
#include "HttpServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int status = orawsv::ParseRequestHead(AsText(data, size));
    Check(status == 0 || (status >= 400 && status < 600));
    return 0;
}
