#pragma once
// One-call modal message boxes: a question returns the button pressed, a
// notice returns when dismissed. Each box waits on its own answer, so a box
// opened from a timer or a nested callback while another waits never ends
// the outer wait.
#include <X11/Intrinsic.h>

// What a box's callbacks write: 1 the second button (and a notice's OK),
// 2 the first, 3 the third, 4 the extra one; 0 while waiting.
struct VwMessageBoxAnswer {
  int answer = 0;
  Widget showAgainToggle = nullptr;  // the notice's "Show This Message Again"
  bool hasThirdButton = false;
};

typedef Widget (*VwMessageCreateFunc)(Widget parent, String name, ArgList args, Cardinal count);

Widget VwCreateQuestionBox(Widget parent, const char* text, const char* label1, const char* label2,
                           const char* label3, int wrapWidth, VwMessageBoxAnswer* state);
Widget VwCreateNoticeBox(VwMessageCreateFunc create, Widget parent, const char* name, const char* title,
                         const char* text, const char* okLabel, bool withToggle, int wrapWidth,
                         VwMessageBoxAnswer* state);

// 1 label1, 0 label2, 2 label3; abandoned (an ancestor unmanaged): 2 with a
// third button, as closing its window does, else -1.
int VwAskQuestion(Widget parent, const char* text, const char* label1, const char* label2, const char* label3,
                  int wrapWidth);
// As VwAskQuestion, with the last button (the answer that keeps the work:
// Cancel) as the default, which Return presses: for questions whose other
// answers let work go.
int VwAskQuestionDefaultLast(Widget parent, const char* text, const char* label1, const char* label2,
                             const char* label3 = nullptr, int wrapWidth = 50);
int VwAskYesNoCancel(Widget parent, const char* text);
int VwAskChoice(Widget parent, const char* text, const char* label1, const char* label2, int wrapWidth);
int VwAskYesNo(Widget parent, const char* text);
// 3 for the extra button.
int VwAskQuestionWithExtraButton(Widget parent, const char* text, const char* label1, const char* extraLabel,
                                 const char* label2, const char* label3, int wrapWidth);
int VwAskYesNoToAll(Widget parent, const char* text);
int VwAskQuestionWithToggle(Widget parent, const char* text, const char* toggleLabel, int* toggleState,
                            const char* label1, const char* label2, const char* label3);
int VwAskChoiceWithToggle(Widget parent, const char* text, const char* toggleLabel, int* toggleState,
                          const char* label1, const char* label2);
void VwShowInformationBox(Widget parent, const char* text, const char* okLabel, int wrapWidth);
void VwShowInformation(Widget parent, const char* text);
// A false flag shows nothing; a true one shows the toggle and takes its
// state back.
void VwShowWarningBox(Widget parent, const char* text, const char* okLabel, bool* showAgain, int wrapWidth);
void VwShowWarning(Widget parent, const char* text, bool* showAgain);
void VwShowErrorBox(Widget parent, const char* text, const char* okLabel, int wrapWidth);
void VwShowError(Widget parent, const char* text);
