// Fonts: the logical-font record, the font chooser dialog and the font files behind a face name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tav::platform {

// The Win32 logical-font record (LOGFONTA), 60 bytes, little-endian:
//   0 height, 4 width, 8 escapement, 12 orientation, 16 weight (int32 each),
//   20 italic, 21 underline, 22 strikeOut, 23 charSet, 24 outPrecision, 25 clipPrecision,
//   26 quality, 27 pitchAndFamily (one byte each), 28 faceName (32 bytes, NUL-terminated).
// height < 0: character (em) height in pixels; > 0: cell height (ascent + descent); 0: default.
// weight 0: default (normal, 400); 700 bold.
struct LogFont {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    char faceName[32] = {};
};
static_assert(sizeof(LogFont) == 60 && offsetof(LogFont, italic) == 20 && offsetof(LogFont, faceName) == 28);

// The font chooser's record (CHOOSEFONTA). structSize carries the record's size in the 32-bit
// interface, 60 bytes, whatever the size of this host-side mirror.
inline constexpr uint32_t kChooseFontRecordBytes = 60;
inline constexpr uint32_t kCfScreenFonts = 0x00000001;        // CF_SCREENFONTS
inline constexpr uint32_t kCfInitToLogFontStruct = 0x00000040; // CF_INITTOLOGFONTSTRUCT
struct ChooseFontRecord {
    uint32_t structSize = 0;
    void* owner = nullptr;
    void* deviceContext = nullptr;
    LogFont* logFont = nullptr;
    int32_t pointSize = 0;
    uint32_t flags = 0;
    uint32_t colour = 0;
    intptr_t customData = 0;
    void* hook = nullptr;
    const char* templateName = nullptr;
    void* instance = nullptr;
    char* style = nullptr;
    uint16_t fontType = 0;
    int32_t sizeMin = 0;
    int32_t sizeMax = 0;
};

// Extended error codes of the common dialogs.
inline constexpr uint32_t kCdErrDialogFailure = 0xFFFF;
inline constexpr uint32_t kCdErrInitialization = 0x0002;
inline constexpr uint32_t kCdErrLoadStrFailure = 0x0005;
inline constexpr uint32_t kCdErrFindResFailure = 0x0006;
inline constexpr uint32_t kCdErrLoadResFailure = 0x0007;
inline constexpr uint32_t kCdErrLockResFailure = 0x0008;
inline constexpr uint32_t kCdErrMemAllocFailure = 0x0009;
inline constexpr uint32_t kCdErrMemLockFailure = 0x000A;
inline constexpr uint32_t kCfErrNoFonts = 0x2001;
inline constexpr uint32_t kCfErrMaxLessThanMin = 0x2002;

// Shows the modal font chooser; non-zero when the user chose a font (written to *record.logFont).
// On 0, CommDlgExtendedError tells why: 0 when the user cancelled.
// Decision: this platform has no font dialog service, so the stand-in answers as a dialog that
// cannot be created: 0 with CDERR_DIALOGFAILURE, the record's font untouched. Text then draws with
// the default font (what a zero record asks for).
int32_t ChooseFontA(ChooseFontRecord& record) noexcept;
uint32_t CommDlgExtendedError() noexcept;

// Test hook: when set, ChooseFontA asks it instead; it returns the dialog's result and sets the
// extended error code that CommDlgExtendedError reports afterwards.
using FontDialog = int32_t (*)(ChooseFontRecord& record, uint32_t& extendedError);
extern FontDialog fontDialog;

// The font file that best matches a face name (empty: the default sans-serif face), a weight
// (400 normal, 700 bold) and italic, with the face index inside the file. emboldened is set when
// the file has no face of that weight and the caller should thicken the outlines; shear is the
// slant x' = x + shear y to give the outlines when an italic was asked for and the file's face is
// upright (0 otherwise). False when no font file is known at all.
bool FindFontFile(const char* faceName, int32_t weight, bool italic, char* path, size_t pathBytes, int32_t& faceIndex,
                  bool& emboldened, double& shear) noexcept;

} // namespace tav::platform
