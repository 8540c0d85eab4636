// quorvex-cli print: prints the page of one picture of a clip into a PDF
// file, through the same page layout and drawing as the print command.
#include <cstdio>

#include <memory>

#include "app/cli/cli_command.h"
#include "app/cli/commands.h"
#include "app/cli/still_command.h"
#include "app/still/pdf_output.h"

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

void AddPrintCommand(CLI::App& app)
{
    auto o = std::make_shared<STILL_COMMAND_OPTIONS>();
    CLI::App* cmd = app.add_subcommand("print", "print the page of one picture of a clip into a PDF file");
    AddStillOptions(cmd, *o, false, "PAGE.pdf", "the PDF file");
    SetExitCodes(cmd, "  0  the page was printed\n  1  no such frame or no picture there, or the page could not be written\n  2  a bad clip or language\n");
    SetCommandRun(cmd, [o] { return RunPrintCommand(*o); });
}
