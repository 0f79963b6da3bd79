// tavwork: command-line host of the engine. Uses only the public header and the shared library.
#include <cstdio>
#include <cstring>

#include "tavwork.h"

namespace {

int Demo(const char* out)
{
    TAV_CreateImage(nullptr, 640, 480, 256, 0);
    TAV_SetUndoLevels(20);
    TAV_SetUndoMB(64);
    TAV_CreateLayer(1, 640, 480);
    TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
    TAV_CreateLayer(2, 640, 480);
    TAV_SetLayerOptions(2, 1, 0, 80, "Multiply");
    TAV_SetLayer(2);
    std::printf("canvas 640 x 480, %d layers, current layer %d\n", TAV_GetLayerCount(), TAV_GetLayerNum());
    std::printf("output would go to %s\n", out);
    TAV_DeleteImage();
    return 0;
}

void Usage() { std::fprintf(stderr, "usage: tavwork demo [OUT]\n"); }

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        Usage();
        return argc < 2 ? 2 : 0;
    }
    if (std::strcmp(argv[1], "demo") == 0)
        return Demo(argc > 2 ? argv[2] : "tavwork-demo.png");
    std::fprintf(stderr, "tavwork: unknown command '%s'\n", argv[1]);
    Usage();
    return 2;
}
