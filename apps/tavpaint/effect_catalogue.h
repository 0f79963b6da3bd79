// Every named effect of the engine, grouped as the Effects menu shows them, with the controls each
// one reads: how many of the six sliders, the two styles and the six flags, whether it takes the
// effect colour and whether it reads a file.
#pragma once

#include <string>
#include <vector>

namespace tavpaint {

struct EffectInfo {
    const char* name;  // the engine's exact name
    const char* group; // menu group
    int sliders;       // sliders 1..n
    int styles;        // styles 1..n
    int flags;         // flags 1..n
    bool colour;
    bool file; // a script or picture file
    // What each control does, as "sliders;styles;flags" with the labels of one kind split by '|'
    // ("Radius|Strength;;Relative to the picture"); "" or an empty label leaves the generic one.
    const char* labels;
};

struct ControlLabels {
    std::vector<std::string> sliders, styles, flags; // as many as the effect has of each
};
ControlLabels LabelsOf(const EffectInfo& effect);

const std::vector<EffectInfo>& EffectCatalogue();
// The groups in menu order.
std::vector<std::string> EffectGroups();
const EffectInfo* FindEffect(const std::string& name);

// The best match of typed text among names: an exact match ignoring case, else the first name that
// starts with it, else the first that contains it (both ignoring case); "" when none does.
std::string BestMatch(const std::vector<std::string>& names, const std::string& typed);

} // namespace tavpaint
