/*
 * Finds the folder of shipped scripts and reads menu titles, groups and control labels out of the
 * scripts' opening lines, without running them. ShippedDataDirectory gives the root that
 * LuaExamples and PatternScripts take, and the paths they return can go to LuaScriptLabels.
 * Nothing is cached, so each call reads the disk again. Missing folders or unreadable files lead
 * to empty results or file-name titles, not to exceptions from the directory tests.
 */
#include "shipped.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tavpaint {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s)
{
    // The cast matters: tolower is undefined for negative values, which a signed char gives for
    // bytes above 127.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trimmed(const std::string& s)
{
    // The carriage return counts as blank because getline leaves it on lines of files with CRLF
    // endings.
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

std::string Capitalised(std::string s)
{
    if (!s.empty())
        s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// Either folder is enough. The error_code overloads turn a missing or unreadable path into false
// instead of an exception.
bool HoldsScripts(const fs::path& dir)
{
    std::error_code e;
    return fs::is_directory(dir / "lua", e) || fs::is_directory(dir / "patterns", e);
}

// Regular files of dir with the extension, in name order.
std::vector<fs::path> FilesOf(const fs::path& dir, const std::string& extension)
{
    std::vector<fs::path> files;
    std::error_code e;
    // An error ends the walk, so a missing folder gives an empty list. The extension is lowered
    // before comparing, so the caller must pass it in lower case with its dot.
    for (fs::directory_iterator it(dir, e), end; !e && it != end; it.increment(e))
        if (it->is_regular_file(e) && Lower(it->path().extension().string()) == extension)
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> OpeningLines(const fs::path& file, size_t count)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    std::string line;
    while (lines.size() < count && std::getline(in, line))
        lines.push_back(line);
    return lines;
}

} // namespace

std::string ShippedDataDirectory()
{
    std::vector<fs::path> roots;
    // A set variable only comes first in line: it must pass HoldsScripts like the other roots, or
    // the search moves on.
    if (const char* env = std::getenv("TAVWORK_DATA_DIR"))
        roots.emplace_back(env);
    std::error_code e;
    const fs::path exe = fs::read_symlink("/proc/self/exe", e);
    if (!e) {
        roots.push_back(exe.parent_path() / TAVPAINT_DATA_FROM_INSTALLED_BIN);
        roots.push_back(exe.parent_path() / TAVPAINT_DATA_FROM_BUILT_BIN);
    }
    for (const fs::path& root : roots)
        if (HoldsScripts(root))
            return fs::weakly_canonical(root, e).string();
    return "";
}

std::vector<ShippedScript> LuaExamples(const std::string& dataDir)
{
    std::vector<ShippedScript> scripts;
    if (dataDir.empty())
        return scripts;
    for (const fs::path& file : FilesOf(fs::path(dataDir) / "lua", ".lua")) {
        std::string title = file.stem().string();
        const std::vector<std::string> lines = OpeningLines(file, 1);
        if (!lines.empty() && lines[0].rfind("--", 0) == 0) {
            const std::string text = Trimmed(lines[0].substr(2));
            // A first line "-- Sepia toning: warm browns" gives "Sepia toning". With neither mark,
            // find_first_of returns npos and the whole text is the title.
            const std::string head = Trimmed(text.substr(0, text.find_first_of(":.")));
            if (!head.empty())
                title = head;
        }
        scripts.push_back({file.string(), title, ""});
    }
    return scripts;
}

std::vector<ShippedScript> PatternScripts(const std::string& dataDir)
{
    std::vector<ShippedScript> scripts;
    if (dataDir.empty())
        return scripts;
    std::vector<fs::path> groups;
    std::error_code e;
    for (fs::directory_iterator it(fs::path(dataDir) / "patterns", e), end; !e && it != end; it.increment(e))
        if (it->is_directory(e))
            groups.push_back(it->path());
    // Directory order is unspecified, so the groups are sorted here and the files within each by
    // FilesOf.
    std::sort(groups.begin(), groups.end());
    for (const fs::path& group : groups)
        for (const fs::path& file : FilesOf(group, ".tvp")) {
            std::string title = file.stem().string();
            for (const std::string& line : OpeningLines(file, 24)) {
                const std::string t = Trimmed(line);
                if (t.rfind("name ", 0) == 0) {
                    std::string name = Trimmed(t.substr(5));
                    // The length test keeps a lone quote from counting as both the opening and the
                    // closing one.
                    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
                        name = name.substr(1, name.size() - 2);
                    if (!name.empty())
                        title = name;
                    break;
                }
                if (t.rfind("layer", 0) == 0)
                    break; // the header is over
            }
            scripts.push_back({file.string(), title, group.filename().string()});
        }
    return scripts;
}

ScriptLabels LuaScriptLabels(const std::string& path)
{
    ScriptLabels labels;
    for (const std::string& line : OpeningLines(path, 40)) {
        // The first line that isn't a comment, even a blank one, ends the search.
        if (line.rfind("--", 0) != 0)
            break;
        const std::string text = Trimmed(line.substr(2));
        for (const char* kind : {"slider", "flag"}) {
            const std::string k = std::string(kind) + " ";
            // The length test makes sure that the digit and the colon after it can be there before
            // they are indexed.
            if (text.rfind(k, 0) != 0 || text.size() < k.size() + 2)
                continue;
            const char digit = text[k.size()];
            const size_t colon = text.find(':');
            // For "slider 1: strength, 0 to 1" the digit is at index 7 and the colon must be at 8.
            // The text up to the comma becomes "Strength" in sliders[0]. The digit range matches
            // the six array entries.
            if (digit < '1' || digit > '6' || colon != k.size() + 1)
                continue;
            std::string what = Trimmed(text.substr(colon + 1));
            what = Capitalised(Trimmed(what.substr(0, what.find(','))));
            (k[0] == 's' ? labels.sliders : labels.flags)[digit - '1'] = what;
        }
    }
    return labels;
}

std::string PatternGroupOf(const std::string& effectName)
{
    // "Texturize Emboss Utility" loses its prefix and gives "utility", to compare with
    // ShippedScript::group.
    for (const char* prefix : {"Backgrounds ", "Texturize Emboss ", "Texturize Bump ", "Displacement Bump "})
        if (effectName.rfind(prefix, 0) == 0)
            return Lower(effectName.substr(std::string(prefix).size()));
    return "";
}

} // namespace tavpaint
