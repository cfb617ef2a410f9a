/*
 * Fills a pulldown with push buttons from one table and routes each to a scene command. A press
 * reaches a LocalData callback, which forwards to the HideOptions method of the same name; that
 * method acts on the scene and then notifies the client. Sensitivity is computed when the menu is
 * built and again whenever updateSensitivity is called; the commands do not refresh it themselves.
 */
#include "windows/motif/HideOptions.h"

#include <Xm/PushB.h>

#include "scene/VagScene.h"
#include "widgets/VwArgList.h"
#include "widgets/VwCallbackHandler.h"
#include "widgets/VwWidget.h"

// Stands between the toolkit and HideOptions: the callbacks are registered as members of this
// class, and each forwards to options. It also keeps the scene and client pointers, neither of
// which it deletes.
class HideOptions::LocalData : public VwCallbackHandler<HideOptions::LocalData> {
 public:
  explicit LocalData(HideOptions* options) : VwCallbackHandler<LocalData>(this), options(options) {}

  // The entries' callbacks.
  void hide() { options->hide(); }
  void hideWithDescendants() { options->hideWithDescendants(); }
  void hideRootWithDescendants() { options->hideRootWithDescendants(); }
  void hideToRoot() { options->hideToRoot(); }
  void hideAllOthers() { options->hideAllOthers(); }
  void unhide() { options->unhide(); }
  void unhideAll() { options->unhideAll(); }

  HideOptions* options;
  VagScene* scene = nullptr;
  HideOptions::Client* client = nullptr;
  // This and the other button fields are null until buildMenu stores the widgets;
  // updateSensitivity skips the null ones.
  Widget hideButton = nullptr;
  Widget hideWithDescendantsButton = nullptr;
  Widget hideRootWithDescendantsButton = nullptr;
  Widget hideToRootButton = nullptr;
  Widget hideAllOthersButton = nullptr;
  Widget unhideButton = nullptr;
  Widget unhideAllButton = nullptr;
};

namespace {

// One menu row. The two member pointers tell the building loop which callback to register and
// which field receives the button, so the loop needs no code for a particular entry.
struct Entry {
  const char* label;
  const char* name;
  void (HideOptions::LocalData::*command)();
  Widget HideOptions::LocalData::*button;
};

const Entry kEntries[] = {
    {"Hide", "hideBtn", &HideOptions::LocalData::hide, &HideOptions::LocalData::hideButton},
    {"Hide With Descendants", "hideWithDescBtn", &HideOptions::LocalData::hideWithDescendants,
     &HideOptions::LocalData::hideWithDescendantsButton},
    {"Hide Root With Descendants", "hideRootWithDescBtn", &HideOptions::LocalData::hideRootWithDescendants,
     &HideOptions::LocalData::hideRootWithDescendantsButton},
    {"Hide To Root", "hideToRootBtn", &HideOptions::LocalData::hideToRoot,
     &HideOptions::LocalData::hideToRootButton},
    {"Hide All Others", "hideAllOthersBtn", &HideOptions::LocalData::hideAllOthers,
     &HideOptions::LocalData::hideAllOthersButton},
    {"Unhide", "unhideBtn", &HideOptions::LocalData::unhide, &HideOptions::LocalData::unhideButton},
    {"Unhide All", "unhideAllBtn", &HideOptions::LocalData::unhideAll,
     &HideOptions::LocalData::unhideAllButton},
};

}  // namespace

HideOptions::HideOptions() : data_(new LocalData(this)) {}

HideOptions::~HideOptions() { delete data_; }

void HideOptions::setScene(VagScene* scene) { data_->scene = scene; }

void HideOptions::setClient(Client* client) { data_->client = client; }

void HideOptions::buildMenu(Widget pulldown) {
  for (const Entry& e : kEntries) {
    VwXmStr label(e.label);
    VwArgList a;
    a.add(XmNlabelString, XtArgVal(label.xmString()));
    Widget button = XmCreatePushButton(pulldown, const_cast<char*>(e.name), a.args(), a.count());
    data_->addCallback(button, XmNactivateCallback, e.command);
    XtManageChild(button);
    // Kept so that updateSensitivity can find the button through the same table.
    data_->*e.button = button;
  }
  updateSensitivity();
}

void HideOptions::updateSensitivity() {
  // Having no scene counts as having no selection.
  const bool enabled = data_->scene && data_->scene->hasSelection();
  // "Unhide All" is left out because it needs no selection.
  for (const Entry& e : kEntries)
    if (e.button != &LocalData::unhideAllButton && data_->*e.button)
      XtSetSensitive(data_->*e.button, enabled);
}

// Each command acts on the scene, then tells the client once.
#define PV_HIDE_COMMAND(command, sceneCall)            \
  void HideOptions::command() {                        \
    if (data_->scene) data_->scene->sceneCall;         \
    if (data_->client) data_->client->hiddenChanged(); \
  }
// The second argument is pasted after the scene pointer, so it has to be a complete call. Without
// a scene the client is still notified; without a client the scene still changes.
PV_HIDE_COMMAND(hide, hideSelected())
PV_HIDE_COMMAND(hideWithDescendants, hideSelectedWithDescendants())
PV_HIDE_COMMAND(hideRootWithDescendants, hideSelectedTrees())
PV_HIDE_COMMAND(hideToRoot, hideSelectedToRoot())
PV_HIDE_COMMAND(hideAllOthers, hideAllButLastSelected())
PV_HIDE_COMMAND(unhide, unhideSelected())
PV_HIDE_COMMAND(unhideAll, unhideAllBodies(true))
#undef PV_HIDE_COMMAND
