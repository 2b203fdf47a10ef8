// A program that keeps the shared office and ends without ending it; the test beside it
// checks that the office ends with the program and that the program ends cleanly.
// Arguments: "app" keeps an application object for the whole run, as the workstation does;
// "print FILE" fills a document before the end, as a print would; "exit" ends through exit().
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "LibreOffice.h"

int main(int argc, char** argv)
{
    std::unique_ptr<QCoreApplication> app;
    bool exitAtOnce = false;
    std::string print;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "app")
            app = std::make_unique<QCoreApplication>(argc, argv);
        else if (a == "exit")
            exitAtOnce = true;
        else if (a == "print" && i + 1 < argc)
            print = argv[++i];
    }
    try {
        auto office = office::SharedOffice();
        if (!print.empty()) {
            auto doc = office->LoadComponentFromURL(office::FileUrl(print), {{"Hidden", true}});
            if (auto found = doc->FindFirst("#="))
                found->SetString("-");
            doc->ExecuteSearch({{"SearchItem.SearchString", std::string("#=")}, {"SearchItem.ReplaceString", std::string("-")},
                                {"SearchItem.Command", 3}, {"Quiet", true}});
            doc->Close();
        }
        std::printf("%d\n", std::dynamic_pointer_cast<office::LibreOffice>(office)->ProcessId());
        std::fflush(stdout);
    } catch (const office::OfficeError& e) {
        std::printf("no office: %s\n", e.what());
        return 2;
    }
    if (exitAtOnce)
        std::exit(0);
    return 0;
}
