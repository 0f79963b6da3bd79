// The Effects menu model, the dialog of one effect's controls, and the quick chooser that finds an
// effect or a blend mode by typing its name.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "document.h"
#include "effect_catalogue.h"

namespace tavpaint {

// The same margin on all four sides of a dialog's content.
void SetMargins(GtkWidget* widget, int pixels);

// A menu of every named effect by group; each item activates "win.effect" with the effect's name.
GMenu* EffectsMenuNew();

// Opens the modal dialog for an effect (or for a Lua filter file when luaFile is not empty);
// Apply calls onApply with the controls chosen.
void EffectDialogShow(GtkWindow* parent, const std::string& effectName, const std::string& luaFile,
                      std::function<void(const EffectControls&)> onApply);

// A modal list of names with a search entry; Enter takes the best match.
void NameChooserShow(GtkWindow* parent, const char* title, const std::vector<std::string>& names,
                     std::function<void(const std::string&)> onChoose);

} // namespace tavpaint
