// Placeholder bodies; the codec layer replaces them.
#include "bindings/is3_files.h"

namespace tav::bindings {

IS3Source* IS3OpenFileSource(const char*) { return nullptr; }
void IS3CloseSource(IS3Source*) {}
uint8_t* IS3ReadImageToRGBA(IS3Source*, int32_t*, int32_t*) { return nullptr; }
uint8_t* IS3ReadImageToRGB(IS3Source*, int32_t*, int32_t*) { return nullptr; }

} // namespace tav::bindings
