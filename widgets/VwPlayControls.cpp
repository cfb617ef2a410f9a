/*
 * Builds a Motif transport block, with play buttons and rate and mode menus, and ties it to a play
 * manager. The toggle and menu callbacks store the new state in the controls first and then report
 * a reason number through Private::call; VwPlayManager::controlsChanged reads that state back and
 * starts, stops or steps. In the other direction the manager uses the show functions and setRate,
 * which change widgets without a callback, so the two sides do not chase each other. VwPlayer is
 * both sides in one object. The layout and compact settings are read while create() builds the
 * widgets, so they have to be set before it.
 */
#include "widgets/VwPlayControls.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "widgets/VwAutoRepeat.h"
#include "widgets/VwDialog.h"
#include "widgets/VwLayout.h"
#include "widgets/VwMessageBox.h"
#include "widgets/VwResource.h"
#include "widgets/VwTextField.h"
#include "widgets/VwWidget.h"

namespace {

// The custom play speed.
class CustomDialog : public VwDialog<CustomDialog> {
 public:
  CustomDialog() {
    setTitle("Custom Play Speed");
    setButtons(2);
  }
  void show() override {
    // With no speed yet the field is left as it is. Otherwise the last speed is filled in and
    // selected, so that typing replaces it.
    if (speed != -1 && speedText) {
      char text[16];
      snprintf(text, sizeof text, "%d", speed);
      VwSetTextFieldString(speedText, text);
      XmTextFieldSetInsertionPosition(speedText, XmTextFieldGetLastPosition(speedText));
      VwSelectTextFieldAll(speedText);
    }
    VwDialogBase::show();
  }
  // Checks the text in three steps and reports only the first problem. Zero is refused along with
  // negative numbers because a rate of 0 means "Every" in the menu: "0" gives "Invalid play
  // speed.", "12" is stored and accepted.
  bool okAllowed() override {
    VtStr text;
    VwGetTextFieldString(text, speedText);
    int v = 0;
    const char* problem = nullptr;
    if (text.isEmpty())
      problem = "No play speed has been entered.";
    else if (!text.toInt(&v))
      problem = "Invalid non-numeric input for play speed.";
    else if (v < 1)
      problem = "Invalid play speed.";
    if (problem) {
      VwShowError(dialogWidget(), problem);
      return false;
    }
    // Stored only after the checks have passed, so a refused entry leaves the earlier speed in
    // place. customOk takes the speed from here.
    speed = v;
    return true;
  }
  void createContents(Widget area) override {
    spring.setVertical(true);
    VwArgList springArgs;
    springArgs.attachForm("LRT");
    spring.create(area, "speedSB", springArgs);
    VwArgList formArgs;
    formArgs.attachForm("LRT");
    Widget form = VwCreateManagedWidgetArgs(XmCreateForm, spring.form, "speedForm", formArgs);
    VwArgList labelArgs;
    labelArgs.add(XmNlabelString, XtArgVal(labelArgs.addXmString("Play Speed: "))).attachForm("LTB");
    Widget label = VwCreateManagedWidgetArgs(XmCreateLabel, form, "speedLabel", labelArgs);
    VwArgList textArgs;
    textArgs.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
    textArgs.add(XmNcolumns, 5).add(XmNmaxLength, 5).attachWidgetOffset("L", label, 5).attachForm("TB");
    speedText = VwCreateManagedWidgetArgs(XmCreateTextField, form, "speedText", textArgs);
    VwSetTextFieldEditable(speedText, true);
    // Return in the field acts like OK. The pointer travels as a void*, so it is converted to the
    // base class first; the callback has no way to adjust the address afterwards.
    XtAddCallback(speedText, XmNactivateCallback, VwDialogBase::okCallback, static_cast<VwDialogBase*>(this));
    spring.manage();
    VwArgList sepArgs;
    sepArgs.attachForm("LR").attachWidgetOffset("T", spring.form, 10).add(XmNorientation, XmHORIZONTAL);
    VwCreateManagedWidgetArgs(XmCreateSeparator, area, "separator", sepArgs);
  }

  Widget speedText = nullptr;
  VwSpringBox spring;
  // The last accepted speed, or the one setRate put into the custom entry; -1 while there is
  // neither.
  int speed = -1;
};

}  // namespace

// Widgets and menu state of one block. The create functions fill the widget pointers in, and a
// null pointer tells the other methods that this part has not been built yet.
struct VwPlayControls::Private {
  bool compact = false;
  int layout = 1;
  VwPlayControls* owner = nullptr;
  Widget top = nullptr, playBtn = nullptr, reverseBtn = nullptr, playSpeedForm = nullptr,
         rateOption = nullptr, customSpeedBtn = nullptr, playStyleForm = nullptr, playModeOption = nullptr,
         vcrBtnForm = nullptr, optionMenuForm = nullptr;
  void* clientData = nullptr;
  VwPlayControlsCallback callback = nullptr;
  VwAutoRepeat minusRepeat, plusRepeat;
  CustomDialog custom;
  VwSpringBox spring;
  // The rate and mode last chosen in this block's menus.
  int selectedRate = 0;
  int selectedMode = 0;

  // Client data of one menu entry or button: this part and its value.
  struct Client {
    Private* p;
    int value;
  };
  // Xt keeps the bare Client addresses as callback data. Each Client is allocated on its own so
  // that its address stays the same when the vector grows.
  std::vector<std::unique_ptr<Client>> clients;
  Client* client(int value) {
    clients.push_back(std::make_unique<Client>(Client{this, value}));
    return clients.back().get();
  }

  // The call data lives on the stack, so a callback must not keep its address. Reasons other than
  // 0 and 1 leave set at 0, and without a callback nothing happens.
  void call(int reason, int set = 0) {
    VwPlayControlsCallData data{clientData, reason, set};
    if (callback) callback(owner, &data);
  }
  Widget button(Widget parent, const char* name, const char* pixmap, bool toggle, const VwArgList& attach);
  Widget rateEntry(Widget menu, const char* name, const char* label, int entryRate);
  static void reasonCallback(Widget w, XtPointer client, XtPointer call);
  static void toggled(Widget w, XtPointer client, XtPointer call);
  static void rateChosen(Widget w, XtPointer client, XtPointer);
  static void customChosen(Widget w, XtPointer client, XtPointer);
  static void customSpeedChosen(Widget w, XtPointer client, XtPointer);
  static void modeChosen(Widget w, XtPointer client, XtPointer);
  static void customOk(CustomDialog* d, void* client);
  static void customCancel(CustomDialog* d, void* client);
};

VwPlayControls::VwPlayControls() : p_(new Private) { p_->owner = this; }

VwPlayControls::~VwPlayControls() { delete p_; }

bool VwPlayControls::isCreated() const { return p_->top != nullptr; }
void VwPlayControls::setCompact(bool on) { p_->compact = on; }
Widget VwPlayControls::topWidget() const { return p_->top; }
Widget VwPlayControls::optionMenuForm() const { return p_->optionMenuForm; }
Widget VwPlayControls::playSpeedForm() const { return p_->playSpeedForm; }
Widget VwPlayControls::playStyleForm() const { return p_->playStyleForm; }
Widget VwPlayControls::vcrButtonForm() const { return p_->vcrBtnForm; }
void VwPlayControls::manage() {
  if (p_->top) XtManageChild(p_->top);
}

void VwPlayControls::setCallback(VwPlayControlsCallback callback, void* clientData) {
  p_->callback = callback;
  p_->clientData = clientData;
}

// Returns the top form unmanaged; manage() shows it. A layout of 0 is copied here, so changing the
// public field later has no effect on a block that is already built.
Widget VwPlayControls::create(Widget parent, const char* name, const VwArgList& args) {
  if (layout == 0) p_->layout = 0;
  p_->top = VwCreateWidgetArgs(XmCreateForm, parent, name, args);
  if (p_->layout) {
    VwArgList menus;
    menus.attachForm("LTB");
    // The menus are built first in this layout because the button form attaches its left side to
    // optionMenuForm, which createOptionMenus sets.
    createOptionMenus(p_->top, "optionMenuForm", menus);
    VwArgList vcr;
    vcr.attachWidget("L", p_->optionMenuForm).attachForm("TB").add(XmNfractionBase, 3);
    createVcrButtons(p_->top, "vcrBtnForm", vcr);
  } else {
    VwArgList vcr;
    vcr.attachForm("LRT").add(XmNfractionBase, 3);
    // Stacked from the top down: each part attaches to the one above it, so the buttons, the
    // separator and the menus must be created in this order.
    createVcrButtons(p_->top, "vcrBtnForm", vcr);
    VwArgList sep;
    sep.add(XmNmarginWidth, 0).add(XmNmarginHeight, 0).attachForm("LR").attachWidget("T", p_->vcrBtnForm);
    Widget separator = VwCreateManagedWidgetArgs(XmCreateSeparator, p_->top, "separator", sep);
    VwArgList menus;
    menus.attachForm("LR").attachWidget("T", separator).attachForm("B");
    createOptionMenus(p_->top, "optionMenuForm", menus);
  }
  return p_->top;
}

Widget VwPlayControls::Private::button(Widget parent, const char* name, const char* pixmap, bool toggle,
                                       const VwArgList& attach) {
  // Works on a copy, so the caller's attachments are not extended.
  VwArgList args(attach);
  const int margin = compact ? 0 : 2;
  args.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  args.add(XmNmarginHeight, margin).add(XmNmarginWidth, margin).add("pixmapName", XtArgVal(pixmap));
  // Without the indicator the toggle shows just its picture and looks like the push buttons beside
  // it.
  if (toggle) args.add(XmNindicatorOn, False);
  Widget w = toggle ? VwCreatePixmapToggle(parent, name, args.args(), args.count())
                    : VwCreatePixmapButton(parent, name, args.args(), args.count());
  XtManageChild(w);
  return w;
}

// Shared by the four push buttons; the Client tells which reason to report. These buttons keep no
// state of their own in the controls.
void VwPlayControls::Private::reasonCallback(Widget, XtPointer client, XtPointer) {
  auto* r = static_cast<Client*>(client);
  r->p->call(r->value);
}

// Shared by both toggles, which are told apart by the widget. playState is set before the call
// because controlsChanged decides by it. Pressing play while reverse is down sets playState to 1,
// releases reverse and reports reason 0 with set 1; pressing play again sets playState to 0 and
// reports set 0.
void VwPlayControls::Private::toggled(Widget w, XtPointer client, XtPointer call) {
  auto* p = static_cast<Private*>(client);
  auto* cbs = static_cast<XmToggleButtonCallbackStruct*>(call);
  // Without call data the state is read from the widget itself.
  const int set = cbs ? cbs->set : XmToggleButtonGetState(w);
  if (w == p->playBtn) {
    p->owner->playState = set ? 1 : 0;
    // The last argument False suppresses the other toggle's callback. With True, its release would
    // run this function again and set playState back to 0.
    if (set) XmToggleButtonSetState(p->reverseBtn, False, False);
    p->call(0, set);
  } else {
    p->owner->playState = set ? -1 : 0;
    if (set) XmToggleButtonSetState(p->playBtn, False, False);
    p->call(1, set);
  }
}

// Builds three rows in a form whose fraction base of 3, passed in by create(), gives each row a
// third of the height: the rows end at positions 1 and 2 and at the form's bottom. The forms
// inside keep Motif's default base of 100, so 50 is the middle and 33 about a third of the width.
Widget VwPlayControls::createVcrButtons(Widget parent, const char* name, const VwArgList& args) {
  Private& p = *p_;
  Widget form = VwCreateWidgetArgs(XmCreateForm, parent, name, args);
  p.vcrBtnForm = form;
  auto reasonClient = [&p](int reason) { return p.client(reason); };
  VwArgList incArgs;
  incArgs.attachForm("LRT").attachPosition("B", 1);
  Widget inc = VwCreateManagedWidgetArgs(XmCreateForm, form, "incForm", incArgs);
  VwArgList minusArgs;
  minusArgs.attachForm("TBL").attachPosition("R", 50);
  Widget minus = p.button(inc, "minusBtn", "previous", false, minusArgs);
  VwAutoRepeat::attach(&p.minusRepeat, minus, 0);
  // The numbers passed here are the reasons that controlsChanged switches on, so both places have
  // to change together.
  XtAddCallback(minus, XmNactivateCallback, Private::reasonCallback, reasonClient(2));
  VwArgList plusArgs;
  plusArgs.attachForm("RTB").attachWidgetOffset("L", minus, 0);
  Widget plus = p.button(inc, "plusBtn", "next", false, plusArgs);
  VwAutoRepeat::attach(&p.plusRepeat, plus, 0);
  XtAddCallback(plus, XmNactivateCallback, Private::reasonCallback, reasonClient(3));

  VwArgList playArgs;
  playArgs.attachWidget("T", inc).attachForm("LR").attachPosition("B", 2);
  Widget playForm = VwCreateManagedWidgetArgs(XmCreateForm, form, "playForm", playArgs);
  VwArgList revArgs;
  revArgs.attachForm("LTB").attachPosition("R", 33);
  p.reverseBtn = p.button(playForm, "reverseBtn", "reverse", true, revArgs);
  // The toggles get the whole Private as client data, not a Client, because toggled needs both
  // buttons.
  XtAddCallback(p.reverseBtn, XmNvalueChangedCallback, Private::toggled, &p);
  VwArgList fwdArgs;
  fwdArgs.attachForm("RTB").attachWidget("L", p.reverseBtn);
  p.playBtn = p.button(playForm, "playBtn", "play", true, fwdArgs);
  XtAddCallback(p.playBtn, XmNvalueChangedCallback, Private::toggled, &p);

  VwArgList rewArgs;
  rewArgs.attachWidget("T", playForm).attachForm("LRB");
  Widget rewEnd = VwCreateManagedWidgetArgs(XmCreateForm, form, "rewEndForm", rewArgs);
  VwArgList rewindArgs;
  rewindArgs.attachForm("LTB").attachPosition("R", 50);
  Widget rewind = p.button(rewEnd, "rewindBtn", "beginning", false, rewindArgs);
  // The reasons do not follow the order on screen: the left button is 5 and goes to the start, the
  // right one is 4 and goes to the end.
  XtAddCallback(rewind, XmNactivateCallback, Private::reasonCallback, reasonClient(5));
  VwArgList endArgs;
  endArgs.attachForm("TBR").attachWidget("L", rewind);
  Widget end = p.button(rewEnd, "forwardBtn", "end", false, endArgs);
  XtAddCallback(end, XmNactivateCallback, Private::reasonCallback, reasonClient(4));
  XtManageChild(form);
  return form;
}

namespace {
Widget pushEntry(Widget menu, const char* name, const char* label, XtCallbackProc proc, void* client,
                 bool managed = true, int marginHeight = 0) {
  VwArgList args;
  args.add(XmNlabelString, XtArgVal(args.addXmString(label)))
      .add(XmNmarginWidth, 0)
      .add(XmNmarginHeight, marginHeight);
  Widget w = managed ? VwCreateManagedWidgetArgs(XmCreatePushButtonGadget, menu, name, args)
                     : VwCreateWidgetArgs(XmCreatePushButtonGadget, menu, name, args);
  XtAddCallback(w, XmNactivateCallback, proc, client);
  return w;
}

// Takes a finished pulldown menu, since the option menu needs its id at creation. The result is
// unmanaged, so the caller can set the shown entry and the style first.
Widget optionMenu(Widget parent, const char* name, Widget pulldown) {
  VwArgList args;
  args.add(XmNleftAttachment, XmATTACH_FORM).add(XmNleftOffset, -7).add(XmNmarginWidth, 0);
  args.add(XmNmarginHeight, 0).add(XmNsubMenuId, XtArgVal(pulldown));
  return VwCreateWidgetArgs(XmCreateOptionMenu, parent, name, args);
}
}  // namespace

// setRate comes before the call because the manager reads the rate from the controls, not from the
// call data. setRate itself does not call back.
void VwPlayControls::Private::rateChosen(Widget, XtPointer client, XtPointer) {
  auto* e = static_cast<Client*>(client);
  e->p->selectedRate = e->value;
  e->p->owner->setRate(e->p->selectedRate);
  e->p->call(7);
}

// The custom entry has no fixed value. It uses custom.speed, which setRate keeps equal to the
// number in the entry's label.
void VwPlayControls::Private::customSpeedChosen(Widget, XtPointer client, XtPointer) {
  auto* p = static_cast<Private*>(client);
  p->selectedRate = p->custom.speed;
  p->owner->setRate(p->selectedRate);
  p->call(7);
}

void VwPlayControls::Private::customChosen(Widget, XtPointer client, XtPointer) {
  auto* p = static_cast<Private*>(client);
  // The dialog is created on first use and kept, so the last speed is still there when it opens
  // again.
  if (!p->custom.dialogWidget()) {
    p->custom.okHook = customOk;
    p->custom.closeHook = customCancel;
    p->custom.clientData = p;
    p->custom.create(p->top, "customDialog");
  }
  p->custom.show();
}

// Runs with a speed that okAllowed has stored. The custom entry gets its label before it is
// managed, so the placeholder text never shows. If the menu already lists the speed, setRate
// selects that listed entry instead of the custom one.
void VwPlayControls::Private::customOk(CustomDialog* d, void* client) {
  auto* p = static_cast<Private*>(client);
  char label[32];
  snprintf(label, sizeof label, "%d fps", d->speed);
  VwSetLabelString(p->customSpeedBtn, label);
  if (!XtIsManaged(p->customSpeedBtn)) XtManageChild(p->customSpeedBtn);
  p->selectedRate = d->speed;
  p->owner->setRate(d->speed);
  p->call(7);
  d->hide();
}

// Picking "Custom..." made the option menu show that entry. Setting the last chosen rate again
// puts the display back, and no callback is made since the rate in use has not changed.
void VwPlayControls::Private::customCancel(CustomDialog* d, void* client) {
  auto* p = static_cast<Private*>(client);
  p->owner->setRate(p->selectedRate);
  d->hide();
}

// The entries carry only 0, 1 and 2, so the range check in setPlayMode does not abort here.
void VwPlayControls::Private::modeChosen(Widget, XtPointer client, XtPointer) {
  auto* e = static_cast<Client*>(client);
  e->p->selectedMode = e->value;
  e->p->owner->setPlayMode(e->p->selectedMode);
  e->p->call(6);
}

// Builds the rate menu and below it the mode menu. Each pulldown is filled before its option menu
// is made. The entry names matter: setRate and setPlayMode find the entries by them.
Widget VwPlayControls::createOptionMenus(Widget parent, const char* name, const VwArgList& args) {
  Private& p = *p_;
  Widget form = VwCreateWidgetArgs(XmCreateForm, parent, name, args);
  p.optionMenuForm = form;
  p.spring.setVertical(true);
  VwArgList springArgs;
  springArgs.attachForm("LRT");
  // A compact block leaves the bottom loose, so the box is not stretched to the height of the
  // form.
  if (!p.compact) springArgs.attachForm("B");
  p.spring.create(form, "springBox", springArgs);

  p.playSpeedForm = VwCreateWidgetArgs(XmCreateForm, p.spring.form, "playSpeedForm", VwArgList());
  Widget rateMenu = VwCreateWidgetArgs(XmCreatePulldownMenu, p.playSpeedForm, "rateMenu", VwArgList());
  pushEntry(rateMenu, "allSpeedBtn", "Every", Private::rateChosen, p.client(0));
  // Stays empty without the resource; the menu then has just "Every" and the custom entries.
  VtDArray<int> rates;
  if (VwHasResource(form, "playControls.playRates"))
    VwGetIntListResource(form, "playControls.playRates", rates);
  for (int i = 0; i < rates.count(); ++i) {
    // Rates below 1 are no rates: "Every" is 0 and the custom dialog
    // refuses them.
    if (rates[i] < 1) continue;
    char entryName[32], label[32];
    // The name is the lookup key for the rate: 24 becomes "24FPSBtn". The same format is used
    // below and in setRate, and has to stay the same in all three.
    snprintf(entryName, sizeof entryName, "%dFPSBtn", rates[i]);
    snprintf(label, sizeof label, "%d fps", rates[i]);
    pushEntry(rateMenu, entryName, label, Private::rateChosen, p.client(rates[i]));
  }
  VwCreateManagedWidgetArgs(XmCreateSeparator, rateMenu, "customSep", VwArgList());
  VwArgList customArgs;
  customArgs.add(XmNlabelString, XtArgVal(customArgs.addXmString("XXXX"))).add(XmNrecomputeSize, False);
  customArgs.add(XmNmarginWidth, 0).add(XmNmarginHeight, -1);
  // Created unmanaged and so hidden until setRate or customOk has a speed for it. Both replace the
  // "XXXX" label before they manage it.
  p.customSpeedBtn = VwCreateWidgetArgs(XmCreatePushButtonGadget, rateMenu, "customSpeedBtn", customArgs);
  XtAddCallback(p.customSpeedBtn, XmNactivateCallback, Private::customSpeedChosen, &p);
  VwArgList customBtnArgs;
  customBtnArgs.add(XmNlabelString, XtArgVal(customBtnArgs.addXmString("Custom...")))
      .add(XmNrecomputeSize, False);
  customBtnArgs.add(XmNmarginWidth, 0).add(XmNmarginHeight, -1);
  Widget customBtn =
      VwCreateManagedWidgetArgs(XmCreatePushButtonGadget, rateMenu, "customBtn", customBtnArgs);
  XtAddCallback(customBtn, XmNactivateCallback, Private::customChosen, &p);
  p.rateOption = optionMenu(p.playSpeedForm, "rateOption", rateMenu);
  // A rate set before creation was only stored, so it is shown now. For 24 the search is
  // "*24FPSBtn", where the star matches at any depth below the menu.
  if (rate != 0) {
    char entryName[32];
    snprintf(entryName, sizeof entryName, "*%dFPSBtn", rate);
    if (Widget entry = XtNameToWidget(rateMenu, entryName))
      XtVaSetValues(p.rateOption, XmNmenuHistory, entry, nullptr);
  } else {
    XtVaSetValues(p.rateOption, XmNmenuHistory, XtNameToWidget(rateMenu, "allSpeedBtn"), nullptr);
  }
  VwStyleOptionMenu(p.rateOption);
  XtManageChild(p.rateOption);
  XtManageChild(p.playSpeedForm);

  VwArgList styleArgs;
  styleArgs.attachWidget("T", p.playSpeedForm);
  p.playStyleForm = VwCreateWidgetArgs(XmCreateForm, p.spring.form, "playStyleForm", styleArgs);
  Widget modeMenu = VwCreateWidgetArgs(XmCreatePulldownMenu, p.playStyleForm, "playModeMenu", VwArgList());
  pushEntry(modeMenu, "onceBtn", "Once", Private::modeChosen, p.client(0));
  pushEntry(modeMenu, "cycleBtn", "Cycle", Private::modeChosen, p.client(1));
  pushEntry(modeMenu, "bounceBtn", "Bounce", Private::modeChosen, p.client(2));
  p.playModeOption = optionMenu(p.playStyleForm, "playModeOption", modeMenu);
  VwStyleOptionMenu(p.playModeOption);
  XtManageChild(p.playModeOption);
  XtManageChild(p.playStyleForm);
  p.spring.manage();
  XtManageChild(form);
  return form;
}

// Stores the rate even when there are no widgets, then moves the option menu to the matching
// entry. A rate of 0 selects "Every", and a listed one its own entry. For 17 without an entry, the
// custom entry is relabelled "17 fps", shown and selected. selectedRate is left alone, as it
// records menu choices only.
void VwPlayControls::setRate(int newRate) {
  rate = newRate;
  Private& p = *p_;
  if (!p.top || !p.rateOption) return;
  Widget entry = nullptr;
  if (newRate == 0) {
    entry = VwWidgetByName(p.top, "allSpeedBtn");
  } else {
    char entryName[32];
    snprintf(entryName, sizeof entryName, "%dFPSBtn", newRate);
    if (VwHasWidget(p.top, entryName)) {
      entry = VwWidgetByName(p.top, entryName);
    } else {
      char label[32];
      snprintf(label, sizeof label, "%d fps", newRate);
      VwSetLabelString(p.customSpeedBtn, label);
      XtManageChild(p.customSpeedBtn);
      // Keeps the dialog and the custom entry in step with the label: picking the entry later
      // reports this speed, and the dialog opens with it.
      p.custom.speed = newRate;
      entry = p.customSpeedBtn;
    }
  }
  XtVaSetValues(p.rateOption, XmNmenuHistory, entry, nullptr);
}

// The check comes first, so a bad mode is never stored or used as an index. Before the menu exists
// the mode is just stored and no callback runs.
void VwPlayControls::setPlayMode(int mode) {
  if (mode < 0 || mode > 2) {
    fprintf(stderr, "invalid play mode %d\n", mode);
    abort();
  }
  playMode = mode;
  Private& p = *p_;
  if (!p.top || !p.playModeOption) return;
  // Indexed by mode, so the order must match the values given to the entries in createOptionMenus.
  static const char* const names[3] = {"onceBtn", "cycleBtn", "bounceBtn"};
  XtVaSetValues(p.playModeOption, XmNmenuHistory, VwWidgetByName(p.top, names[mode]), nullptr);
  p.call(6);
}

// Changes both toggles without notifying, so nothing is reported back to the manager. playState is
// not touched; it belongs to the user's clicks. Testing playBtn covers both, because reverseBtn is
// created before it.
void VwPlayControls::showPlayingForward() {
  if (!p_->playBtn) return;
  XmToggleButtonSetState(p_->playBtn, True, False);
  XmToggleButtonSetState(p_->reverseBtn, False, False);
}

void VwPlayControls::showPlayingBackward() {
  if (!p_->playBtn) return;
  XmToggleButtonSetState(p_->reverseBtn, True, False);
  XmToggleButtonSetState(p_->playBtn, False, False);
}

void VwPlayControls::showStopped() {
  if (!p_->playBtn) return;
  XmToggleButtonSetState(p_->playBtn, False, False);
  XmToggleButtonSetState(p_->reverseBtn, False, False);
}

// The default hook enters run() while playing; setPlayHook in VwPlayer replaces it.
VwPlayManager::VwPlayManager(VwPlayControls* c) : playHook(runWhenPlaying), hookData(this) { setControls(c); }

void VwPlayManager::runWhenPlaying(VwPlayManager* manager, void*) {
  if (manager->playing) manager->run();
}

// Detaches the old controls first, so they no longer call this manager. Null only detaches.
// Controls whose widgets already exist are brought up to the manager's present state and rate at
// once.
void VwPlayManager::setControls(VwPlayControls* c) {
  if (controls) controls->setCallback(nullptr, nullptr);
  controls = c;
  if (!c) return;
  c->setCallback(controlsChanged, this);
  if (c->isCreated()) {
    if (!playing)
      c->showStopped();
    else if (backward)
      c->showPlayingBackward();
    else
      c->showPlayingForward();
    c->setRate(rate);
  }
}

// The direction is set before start(), and the hook comes last because the default one goes into
// run(), which needs both done.
void VwPlayManager::playForward() {
  if (controls) controls->showPlayingForward();
  backward = 0;
  start();
  if (playHook) playHook(this, hookData);
}

void VwPlayManager::playBackward() {
  if (controls) controls->showPlayingBackward();
  backward = 1;
  start();
  if (playHook) playHook(this, hookData);
}

void VwPlayManager::setRate(int r) {
  VtPlayManager::setRate(r);
  if (controls) controls->setRate(r);
}

// The request flag is set even when nothing is playing. playing is cleared before stopped() runs,
// so an override already sees the manager as idle. The controls are reset here too, which covers
// overrides of stopped() that do not call this class's version.
void VwPlayManager::stop() {
  stopRequested = true;
  if (playing) {
    playing = false;
    stopped();
  }
  if (controls) controls->showStopped();
}

void VwPlayManager::stopped() {
  if (controls) controls->showStopped();
}

// Receives every report from the controls; clientData is the manager that setControls registered.
// Reasons it does not know are ignored.
void VwPlayManager::controlsChanged(VwPlayControls* c, VwPlayControlsCallData* data) {
  auto* m = static_cast<VwPlayManager*>(data->clientData);
  switch (data->reason) {
    case 0:
    case 1:
      // The toggles already show the new state, so no show function is needed. The hook runs after
      // a stop as well; the default one then does nothing, as playing is false.
      if (c->playState == 0) {
        m->stopRequested = true;
        if (m->playing) {
          m->playing = false;
          m->stopped();
        }
      } else if (c->playState == 1) {
        m->backward = 0;
        m->start();
      } else if (c->playState == -1) {
        m->backward = 1;
        m->start();
      } else {
        return;
      }
      if (m->playHook) m->playHook(m, m->hookData);
      break;
    case 2:
      if (m->playing) m->stop();
      // Play is stopped before stepping. On the first frame only Cycle goes on, by jumping to the
      // end; the other modes return without frameChanged, since the frame is the same.
      if (m->atStart()) {
        if (m->mode != VtPlayManager::Cycle) return;
        m->goEnd();
      } else {
        m->stepBack();
      }
      m->frameChanged();
      break;
    case 3:
      if (m->playing) m->stop();
      // The mirror of the case above: on the last frame Cycle goes to the start and the other
      // modes stay.
      if (m->atEnd()) {
        if (m->mode != VtPlayManager::Cycle) return;
        m->goStart();
      } else {
        m->stepForward();
      }
      m->frameChanged();
      break;
    case 4:
      if (m->playing) m->stop();
      m->goEnd();
      m->frameChanged();
      break;
    case 5:
      if (m->playing) m->stop();
      m->goStart();
      m->frameChanged();
      break;
    case 6:
      // The number is cast directly, so VtPlayMode has to count once, cycle and bounce as the menu
      // does.
      if (c->playMode >= 0 && c->playMode <= 2) m->mode = VtPlayMode(c->playMode);
      // The qualified name skips the virtual setRate, which would pass the rate back to the
      // controls it has just come from.
      m->VtPlayManager::setRate(c->rate);
      break;
    case 7:
      m->VtPlayManager::setRate(c->rate);
      break;
    default:
      break;
  }
}

// The controls are the first base class and so are complete when the manager registers its
// callback with them.
VwPlayer::VwPlayer() : VwPlayControls(), VwPlayManager(static_cast<VwPlayControls*>(this)) {}

// The downcast holds because setPlayHook installs this function on VwPlayer objects only.
void VwPlayer::requested(VwPlayManager* manager, void* hookData) {
  auto* player = static_cast<VwPlayer*>(manager);
  if (player->playRequest) player->playRequest(player, hookData);
}

// Takes the place of the default hook, so play requests no longer enter run() by themselves; the
// function has to do that. With a null function the requests do nothing more.
void VwPlayer::setPlayHook(PlayRequest function, void* clientData) {
  playRequest = function;
  playRequestData = clientData;
  playHook = requested;
  hookData = clientData;
}

void VwPlayer::idle() {
  // There is no widget to pass before create().
  if (topWidget()) VwSyncAndProcess(topWidget());
}
