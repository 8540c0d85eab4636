// quorvex: the desktop player.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/ui/player_app.h"

int main(int argc, char** argv)
{
    // Any --help or -h, wherever it stands among the arguments, prints the usage and returns 0
    // before the application object exists.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: quorvex [CLIP | FOLDER | CLIP...]\nPlays a recorder's export (.exp) or AVI clip; a folder or several clips\nopen as a set in the Clips panel.\n");
            return 0;
        }
    }
    // The error_code overload of current_path does not throw; if the working directory cannot be
    // read, startDir is empty.
    std::error_code ec;
    const std::string startDir = std::filesystem::current_path(ec).string();
    CPlayerApp app(argc, argv, startDir);
    return app.InitInstance();
}
