#pragma once

class TPrincipal;

// Makes the window usable by a screen reader and from the keyboard alone:
// every list is named by the words the window shows beside it (a label tied
// to it, or its frame's caption), every control with a hint is described by
// the hint's long half, the meter is named, and Alt+N, Alt+V and Alt+P (the
// letters underlined in the lists' labels) reach the field list and the two
// digit lists. The bottom panel's run line is a
// status line, and a ring shows which control has the focus.
void MakeAccessible(TPrincipal& window);
