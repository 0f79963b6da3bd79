// The procedural-script library's call shapes, each naming the function of src/patterns/ that does
// the work.
#pragma once

#include <utility>

#include "patterns/numbered_effects.h"
#include "patterns/pattern_library.h"

namespace tav::bindings {

using namespace tav::patterns;

inline constexpr auto& VRN_AddEffect = patterns::AddNumberedEffect;
inline constexpr auto& VRN_ExecuteScript = patterns::RenderLoadedScript;
inline constexpr auto& VRN_ExecuteScriptOnImage = patterns::RunNumberedEffect;
inline constexpr auto& VRN_Finish = patterns::EndBracket;
inline constexpr auto& VRN_InitBuffers = patterns::PrepareScriptRun;
inline constexpr auto& VRN_Initialize = patterns::BeginBracket;
inline constexpr auto& VRN_LoadScriptFromFile = patterns::LoadScript;
inline constexpr auto& VRN_ReadScriptHeaderFromFile = patterns::ReadScriptHeader;
inline constexpr auto& VRN_SetEffectValue = patterns::SetNumberedEffectValue;

} // namespace tav::bindings
