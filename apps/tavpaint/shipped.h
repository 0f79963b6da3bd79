// The scripts shipped with the engine: the Lua example filters and the pattern library, found beside
// the program in the build tree or under the install prefix.
#pragma once

#include <string>
#include <vector>

namespace tavpaint {

struct ShippedScript {
    std::string path;
    std::string title; // for menus: the script's own name, else its file name
    std::string group; // pattern scripts: the library folder (material, nature, ...)
};

// The folder holding lua/ and patterns/ ("" when neither place has it): TAVWORK_DATA_DIR when set,
// then the install prefix's data folder and the source tree's, both found from the executable.
std::string ShippedDataDirectory();

// The *.lua files of dataDir/lua in name order; the title is the first comment line up to its colon
// or full stop.
std::vector<ShippedScript> LuaExamples(const std::string& dataDir);
// The *.tvp files of dataDir/patterns/<group>/ by group, then name; the title is the script's name.
std::vector<ShippedScript> PatternScripts(const std::string& dataDir);

// The controls a Lua script documents in its opening comments ("--   slider 1: strength, 0 to 1"
// labels slider 1 "Strength"); empty where it says nothing.
struct ScriptLabels {
    std::string sliders[6];
    std::string flags[6];
};
ScriptLabels LuaScriptLabels(const std::string& path);

// The shipped library folder an effect reads from, by the last word of its name ("Backgrounds
// Nature" -> "nature"); "" for an effect of no one folder.
std::string PatternGroupOf(const std::string& effectName);

} // namespace tavpaint
