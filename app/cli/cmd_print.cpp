// quorvex-cli print: prints the page of one picture of a clip into a PDF
// file, through the same page layout and drawing as the print command.
#include <cstdio>

#include "app/cli/commands.h"
#include "app/cli/still_command.h"
#include "app/still/print_page.h"

int RunPrintCommand(const STILL_COMMAND_OPTIONS& o)
{
    PICKED_FRAME frame;
    STILL_INPUT input;
    TextLookup lookup;
    if (const int code = LoadStillInput("print", o, frame, input, lookup); code != 0)
        return code;
    std::string error;
    if (!PrintStillPageToPdf(o.out, input, lookup, &error)) {
        std::fprintf(stderr, "quorvex-cli: print: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int RunPrint(int argc, char** argv)
{
    STILL_COMMAND_OPTIONS o;
    if (!ParseStillOptions(argc, argv, false, o)) {
        std::fputs("usage: quorvex-cli print CLIP --frame N --out PAGE.pdf [--lang NAME] [--date-order dmy|mdy] [--utc]\n", stderr);
        return 2;
    }
    return RunPrintCommand(o);
}
