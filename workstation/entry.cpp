// The process entry: the application object first, then the program's own start.
#include <cstdio>

#include "Forms.h"
#include "Pelorin.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    try {
        CreateProcessGlobals();
        return WinMain(CommandLineOf(argc, argv));
    } catch (const Exception& e) {
        std::fprintf(stderr, "pelorin: %s\n", e.Message.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pelorin: %s\n", e.what());
    }
    return 1;
}
