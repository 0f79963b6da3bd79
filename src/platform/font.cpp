// The font chooser stand-in and the font lookup through fontconfig.
#include "platform/font.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tav::platform {

FontDialog fontDialog = nullptr;

namespace {

uint32_t lastDialogError = 0;

// The default face of the font package the engine depends on, used when fontconfig knows nothing.
constexpr const char* kFallbackFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool CopyPath(const char* from, char* path, size_t pathBytes) noexcept
{
    const size_t length = std::strlen(from);
    if (length + 1 > pathBytes)
        return false;
    std::memcpy(path, from, length + 1);
    return true;
}

// A font configuration of our own, loaded on first use and released at exit, so that the host's
// use of fontconfig (its default configuration) is never touched.
FcConfig* fontConfig = nullptr;

void ReleaseFontConfig()
{
    if (fontConfig)
        FcConfigDestroy(fontConfig);
    fontConfig = nullptr;
}

FcConfig* FontConfig() noexcept
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        fontConfig = FcInitLoadConfigAndFonts();
        if (fontConfig && std::atexit(ReleaseFontConfig) != 0) {
            FcConfigDestroy(fontConfig);
            fontConfig = nullptr;
        }
    }
    return fontConfig;
}

} // namespace

int32_t ChooseFontA(ChooseFontRecord& record) noexcept
{
    lastDialogError = 0;
    if (fontDialog)
        return fontDialog(record, lastDialogError);
    lastDialogError = kCdErrDialogFailure;
    return 0;
}

uint32_t CommDlgExtendedError() noexcept { return lastDialogError; }

bool FindFontFile(const char* faceName, int32_t weight, bool italic, char* path, size_t pathBytes, int32_t& faceIndex,
                  bool& emboldened, double& shear) noexcept
{
    faceIndex = 0;
    emboldened = false;
    shear = 0;
    if (!path || pathBytes == 0)
        return false;
    path[0] = '\0';
    bool found = false;
    if (FcConfig* config = FontConfig()) {
        FcPattern* pattern = FcPatternCreate();
        if (pattern) {
            // A LOGFONT face name is at most 31 characters; copy it so an unterminated record is safe.
            char face[32] = {};
            if (faceName)
                std::strncpy(face, faceName, sizeof face - 1);
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(face[0] ? face : "sans-serif"));
            // Weights 1 .. 1000 follow the OpenType scale of LOGFONT; 0 means normal.
            const int32_t openType = weight <= 0 ? 400 : weight > 1000 ? 1000 : weight;
            FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(openType));
            FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
            FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
                FcChar8* file = nullptr;
                if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                    found = CopyPath(reinterpret_cast<const char*>(file), path, pathBytes);
                    int index = 0;
                    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
                        faceIndex = index;
                    FcBool embolden = FcFalse;
                    if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch)
                        emboldened = embolden == FcTrue;
                    // The configuration's synthetic oblique comes as a matrix on an upright face.
                    FcMatrix* matrix = nullptr;
                    if (italic && FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix)
                        shear = matrix->xy;
                }
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
    }
    if (!found) {
        if (std::FILE* probe = std::fopen(kFallbackFontFile, "rb")) {
            std::fclose(probe);
            found = CopyPath(kFallbackFontFile, path, pathBytes);
            faceIndex = 0;
            emboldened = weight >= 600;
            shear = italic ? 0.2 : 0.0;
        }
    }
    return found;
}

} // namespace tav::platform
