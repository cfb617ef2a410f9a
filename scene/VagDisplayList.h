#pragma once
// One display-list name at a time, for the materials' compiled state.

// A new list name (0 when GL has none left).
int VagGenDisplayList();
void VagDeleteDisplayList(int list);
