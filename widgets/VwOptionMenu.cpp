/*
 * Builds a form holding a label gadget and a Motif option menu, and maps between the menu's
 * selected button and the integer its table row gave it. The create step records one button and
 * value pair per row, and setValue and value search those pairs in table order. The selection
 * itself lives in the widget's XmNmenuHistory, so no copy has to be kept in step.
 */
#include "widgets/VwOptionMenu.h"

#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>

#include "widgets/VwResource.h"
#include "widgets/VwWidget.h"

Widget VwOptionMenu::create(Widget parent, const char* name, const char* label, const Item* table,
                            const VwArgList& extra) {
  form = VwCreateWidgetArgs(XmCreateForm, parent, name, extra);
  VwArgList labelArgs;
  labelArgs.add(XmNlabelString, XtArgVal(labelArgs.addXmString(label))).attachForm("TB");
  Widget labelWidget = VwCreateManagedWidgetArgs(XmCreateLabelGadget, form, "label", labelArgs);
  Widget pulldown = VwCreateWidgetArgs(XmCreatePulldownMenu, form, "menu", VwArgList());
  // A null table gives an empty menu; otherwise rows are read up to the first null label.
  for (const Item* row = table; row && row->label; ++row) {
    VwArgList args;
    args.add(XmNlabelString, XtArgVal(args.addXmString(row->label)));
    Widget b = VwCreateManagedWidgetArgs(XmCreatePushButtonGadget, pulldown, row->name, args);
    // Each button carries this object's address as callback data, so the object has to outlive the
    // widgets.
    XtAddCallback(b, XmNactivateCallback, activated, this);
    entries.append(Entry{b, row->value});
  }
  VwArgList menuArgs;
  // The pulldown is built first, as a child of the same form, because the option menu takes it
  // through XmNsubMenuId.
  menuArgs.attachWidget("L", labelWidget).attachForm("TB").add(XmNsubMenuId, XtArgVal(pulldown));
  optionMenu = VwCreateManagedWidgetArgs(XmCreateOptionMenu, form, "optionMenu", menuArgs);
  VwStyleOptionMenu(optionMenu);
  return form;
}

Widget VwOptionMenu::createManaged(Widget parent, const char* name, const char* label, const Item* table,
                                   const VwArgList& extra) {
  create(parent, name, label, table, extra);
  XtManageChild(form);
  return form;
}

void VwOptionMenu::setValue(int v) {
  for (int i = 0; i < entries.count(); ++i) {
    if (entries[i].value == v) {
      XtVaSetValues(optionMenu, XmNmenuHistory, entries[i].button, nullptr);
      return;
    }
  }
}

int VwOptionMenu::value() const {
  if (!optionMenu) return 0;
  Widget history = nullptr;
  XtVaGetValues(optionMenu, XmNmenuHistory, &history, nullptr);
  // A result of 0 is also what an entry with value 0 gives, so a table that uses 0 can't tell the
  // two apart.
  for (int i = 0; i < entries.count(); ++i)
    if (entries[i].button == history) return entries[i].value;
  return 0;
}

void VwOptionMenu::setChangeCallback(ChangeCallback callback, void* data) {
  changeCallback = callback;
  clientData = data;
}

void VwOptionMenu::activated(Widget, XtPointer client, XtPointer) {
  auto* self = static_cast<VwOptionMenu*>(client);
  if (self->changeCallback) self->changeCallback(self->clientData, self);
}
