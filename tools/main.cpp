// tavwork: command-line host of the engine. Uses only the public header and the shared library.
// Each command lives in its own file (*_command.cpp) and adds itself to the command table.
//
// Exit codes: 0 done, 1 the work failed (unreadable file, failed write), 2 bad command line.
#include "tool_support.h"

#include <cstdio>
#include <string>

namespace {

void Usage(std::FILE* to)
{
    std::fprintf(to, "usage: tavwork COMMAND [ARGS]\n\ncommands:\n");
    for (const tavtool::Command& command : tavtool::Commands())
        std::fprintf(to, "  %s\n", command.summary);
    std::fprintf(to, "\n'tavwork COMMAND --help' describes a command.\n");
}

const tavtool::Command* Find(const std::string& name)
{
    for (const tavtool::Command& command : tavtool::Commands())
        if (name == command.name)
            return &command;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        Usage(stderr);
        return tavtool::kUsage;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        if (argc > 2)
            if (const tavtool::Command* command = Find(argv[2])) {
                std::fputs(command->help, stdout);
                return tavtool::kOk;
            }
        Usage(stdout);
        return tavtool::kOk;
    }
    if (const tavtool::Command* command = Find(name))
        return command->run(argc, argv);
    std::fprintf(stderr, "tavwork: unknown command '%s'\n\n", name.c_str());
    Usage(stderr);
    return tavtool::kUsage;
}
