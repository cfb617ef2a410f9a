/*
 * Implements a Motif manager widget that draws rows as an indented, expandable outline with
 * optional further columns; its own children are just the two scroll bars. Rows, columns and view
 * state live in a State record hung off the widget. A change of structure marks the shown list
 * dirty and schedules one idle redraw, which runs layout and then paints. layout derives the shown
 * list, widths and view geometry, so code that maps between pixels and rows calls it first. Mouse,
 * keyboard and public calls share the selection functions, which collect changes, draw them and
 * then run callbacks.
 */
#include "widgets/VwTreeGrid.h"

// clang-format off
#include <Xm/XmP.h>
#include <Xm/BaseClassP.h>
#include <Xm/DrawP.h>
#include <Xm/ManagerP.h>
// clang-format on
#include <X11/keysym.h>
#include <Xm/ScrollBar.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "widgets/VwArgList.h"

namespace {

constexpr int kLevelIndent = 16;   // pixels per level
constexpr int kControlWidth = 14;  // room of the expand control, leaves included
constexpr int kBoxSize = 9;        // the expand box
constexpr int kMarginX = 2;
constexpr int kMarginY = 2;
constexpr int kTextGap = 3;  // between pixmap and text
constexpr int kMinOtherColumnWidth = 60;
constexpr int kDefaultVisibleRows = 10;
constexpr int kDefaultWidth = 200;

// A cell without a picture may carry either None or Motif's unspecified value. Neither names a
// server object, so both must be filtered out before a request is made.
bool hasPixmap(Pixmap p) { return p != None && p != XmUNSPECIFIED_PIXMAP; }

// hasText tells a cell that was never given a string from one holding an empty string, which
// matters when the string is read back. The width is measured once, when the text is set, so
// rebuilding the list needs no font calls per cell.
struct Cell {
  std::string text;
  bool hasText = false;
  int textWidth = 0;
  Pixmap pixmap = XmUNSPECIFIED_PIXMAP;
  Pixmap mask = XmUNSPECIFIED_PIXMAP;
  Pixel background = 0;
  Pixel foreground = 0;
  bool hasBackground = false;
  bool hasForeground = false;
};

struct PixmapSize {
  int width = 0;
  int height = 0;
  int depth = 0;
};

// One entry per row whose selection really flipped. Callers gather these first and run callbacks
// after the state is final, so a callback sees a consistent grid.
struct Change {
  int row;
  bool selected;
};

}  // namespace

// One row of the outline. Rows are kept in display order with children directly after their
// parent, and level alone expresses the nesting; there are no parent pointers. The address of a
// record doubles as the row handle given to callers and stays valid until the row is deleted.
struct VwTreeGridRowRec {
  int level = 0;
  bool expands = false;
  bool isExpanded = false;
  bool selected = false;
  bool shown = false;
  // Also kept for hidden rows, where it leads back to the nearest shown row before them.
  int shownPos = 0;  // number of shown rows before this one
  Cell cell0;
  std::vector<Cell> more;  // columns 1 and up, grown on first use

  Cell& cell(int c) {
    if (c == 0) return cell0;
    // Growing may move the cells, so a reference to a cell of column 1 or up must not be held
    // across a call with a higher column. Asking for column 3 of a bare row makes three cells and
    // returns the last.
    if (static_cast<int>(more.size()) < c) more.resize(c);
    return more[c - 1];
  }
  // The reading counterpart of cell: it returns null for a cell never set instead of creating it,
  // so drawing and queries don't grow the rows.
  const Cell* cellIfAny(int c) const {
    if (c == 0) return &cell0;
    return static_cast<int>(more.size()) >= c ? &more[c - 1] : nullptr;
  }
};

// The handle for a column; the stored index is how a column pointer passed as a resource is turned
// back into a number.
struct VwTreeGridColumnRec {
  int index;
};

namespace {

using Row = VwTreeGridRowRec;

// Everything that needs constructors. Xt allocates widget records as raw memory and copies them
// byte by byte during set-values, which C++ containers would not survive, so the record holds just
// a pointer to this.
struct State {
  std::vector<Row*> rows;
  // Held by pointer so that handles given out stay valid when the vector grows.
  std::vector<std::unique_ptr<VwTreeGridColumnRec>> columns;
  std::vector<int> shown;  // row indexes of the shown rows, in order
  bool shownDirty = true;
  int contentWidth0 = 0;          // widest shown outline cell
  std::vector<int> naturalWidth;  // per column, from the last rebuild
  std::vector<int> columnWidth;   // per column, as laid out
  // The row index, not the position on screen, is what is remembered: when rows above are expanded
  // or collapsed, layout finds the new position of this same row and the view doesn't jump.
  int topRow = 0;                 // content row at the top of the view
  int topShown = 0;               // its index in shown
  int hOffset = 0;
  int focusRow = -1;
  int focusColumn = 0;
  int anchorRow = -1;
  bool hasFocus = false;
  int selectedCount = 0;
  int selectedFrom = INT_MAX;  // no selected row lies before it; scans start here
  XFontStruct* font = nullptr;
  bool ownFont = false;
  GC gc = nullptr;
  GC pixmapGC = nullptr;
  int rowHeight = 16;
  int maxPixmapHeight = 0;
  // Sizes already asked of the server, keyed by pixmap.
  std::unordered_map<Pixmap, PixmapSize> pixmapSizes;
  std::vector<std::string> headings;
  unsigned char borders[4] = {XmBORDER_LINE, XmBORDER_LINE, XmBORDER_LINE, XmBORDER_LINE};
  Cell defaults;  // background and foreground of rows added later
  // Non-zero while a redraw waits; it keeps a second one from being queued and lets destroy and
  // XmLGridRedrawNow cancel it.
  XtWorkProcId redrawProc = 0;
  // Set while layout moves the scroll bars, whose geometry requests come back into this widget.
  bool inLayout = false;
  Time lastPressTime = 0;
  int lastPressRow = -1;
  // View geometry from the last layout.
  int viewX = 0, viewY = 0, viewW = 0, viewH = 0;
  int headY = 0, headH = 0;
  int boxW = 0, boxH = 0;
  // Scroll-bar values last set, so unchanged ones are not set again.
  int vMax = -1, vSlider = -1, vValue = -1, vPage = -1;
  int hMax = -1, hSlider = -1, hValue = -1;
  bool vManaged = false, hManaged = false;
};

}  // namespace

// The instance fields that Xt fills by offset from the resource table. The string and the callback
// lists are plain C types for this reason; the rest of the state hangs on st.
struct VwTreeGridPart {
  int rows;
  int columns;
  int visibleRows;
  int visibleColumns;
  int scrollRow;
  unsigned char selectionPolicy;
  Boolean layoutFrozen;
  String simpleHeadings;
  int headingRows;
  unsigned char listSizePolicy;
  Boolean useTextWidget;
  Boolean autoSelect;
  unsigned char visualPolicy;
  unsigned char scrollingPolicy;
  unsigned char resizePolicy;
  Widget hsb;
  Widget vsb;
  XtCallbackList selectCallback;
  XtCallbackList deselectCallback;
  XtCallbackList rowSelectionChangedCallback;
  XtCallbackList activateCallback;
  XtCallbackList expandCallback;
  XtCallbackList collapseCallback;
  State* st;
};

// The parts must follow the superclass chain from Core down to XmManager, since the superclasses
// reach their fields at fixed offsets in this record.
struct VwTreeGridRec {
  CorePart core;
  CompositePart composite;
  ConstraintPart constraint;
  XmManagerPart manager;
  VwTreeGridPart grid;
};

struct VwTreeGridClassPart {
  XtPointer extension;
};

// Mirrors the class chain in the same way. The grid adds no class methods, but C and Xt expect a
// part of non-zero size, hence the unused pointer.
struct VwTreeGridClassRec {
  CoreClassPart core_class;
  CompositeClassPart composite_class;
  ConstraintClassPart constraint_class;
  XmManagerClassPart manager_class;
  VwTreeGridClassPart grid_class;
};

namespace {

VwTreeGridRec* rec(Widget w) { return reinterpret_cast<VwTreeGridRec*>(w); }
VwTreeGridPart& part(Widget w) { return rec(w)->grid; }
State& st(Widget w) { return *rec(w)->grid.st; }
// Guards the public calls: a null widget or one of another class has no State behind it, and the
// casts above would read foreign memory.
bool isGrid(Widget w) { return w && XtIsSubclass(w, xmlTreeWidgetClass); }

int rowCount(Widget w) { return static_cast<int>(st(w).rows.size()); }
int columnCount(Widget w) { return static_cast<int>(st(w).columns.size()); }

// ---- Pixmaps and measures -----------------------------------------------------

PixmapSize pixmapSize(Widget w, Pixmap p) {
  State& s = st(w);
  if (!hasPixmap(p)) return {};
  // Asking the server is a round trip, so each pixmap is measured once and the answer reused,
  // however many rows share the icon. If the query returns no geometry, the zero size is stored
  // and nothing is drawn for it.
  auto it = s.pixmapSizes.find(p);
  if (it != s.pixmapSizes.end()) return it->second;
  PixmapSize size;
  Window root;
  int x, y;
  unsigned int pw, ph, border, depth;
  if (XGetGeometry(XtDisplay(w), p, &root, &x, &y, &pw, &ph, &border, &depth)) {
    size.width = static_cast<int>(pw);
    size.height = static_cast<int>(ph);
    size.depth = static_cast<int>(depth);
  }
  s.pixmapSizes[p] = size;
  return size;
}

// Without a font the height is taken as 12, with an ascent of 10 assumed where text is placed.
int fontHeight(const State& s) { return s.font ? s.font->ascent + s.font->descent : 12; }

void updateRowHeight(Widget w) {
  State& s = st(w);
  // All rows share one height, which is what lets positions be computed by multiplication. With a
  // 13 pixel font and no icons it is max(13, 9) + 2 * 2 = 17; a 20 pixel icon makes it 24.
  s.rowHeight = std::max(fontHeight(s), std::max(s.maxPixmapHeight, kBoxSize)) + 2 * kMarginY;
}

void notePixmap(Widget w, Pixmap p) {
  if (!hasPixmap(p)) return;
  State& s = st(w);
  int h = pixmapSize(w, p).height;
  // The maximum grows but never shrinks, so removing the tallest icon leaves the row height as it
  // is.
  if (h > s.maxPixmapHeight) {
    s.maxPixmapHeight = h;
    updateRowHeight(w);
  }
}

int textWidth(const State& s, const std::string& text) {
  if (!s.font || text.empty()) return 0;
  return XTextWidth(s.font, text.data(), static_cast<int>(text.size()));
}

// Line breaks come back as newlines. Unparsing is the cheap way to a text,
// which counts when a hundred thousand rows arrive at once.
XmParseTable separatorTable() {
  // Built on the first call and kept for the life of the process. The table is simply a pointer to
  // the static mapping, so both have to be static.
  static XmParseTable table = []() {
    static XmParseMapping newline;
    Arg args[3];
    XmString separator = XmStringSeparatorCreate();
    XtSetArg(args[0], XmNpattern, "\n");
    XtSetArg(args[1], XmNincludeStatus, XmINSERT);
    XtSetArg(args[2], XmNsubstitute, separator);
    newline = XmParseMappingCreate(args, 3);
    XmStringFree(separator);
    return &newline;
  }();
  return table;
}

void setCellText(Widget w, Cell& c, XmString str) {
  State& s = st(w);
  if (!str) {
    c.text.clear();
    c.hasText = false;
    c.textWidth = 0;
    return;
  }
  // The text is copied out of the compound string, so the cell keeps no reference to the caller's
  // string. Unparse returns memory that must go back through XtFree.
  char* text = static_cast<char*>(
      XmStringUnparse(str, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, separatorTable(), 1, XmOUTPUT_ALL));
  c.text = text ? text : "";
  XtFree(text);
  c.hasText = true;
  c.textWidth = textWidth(s, c.text);
}

int outlineX(int level) { return kMarginX + level * kLevelIndent; }

int outlineWidth(Widget w, const Row& r) {
  // For a row at level 2 with no icon and 50 pixels of text: 2 + 2 * 16 = 34 for the indent, 14
  // for the control, 50 for the text and 4 for the margins give 102.
  int width = outlineX(r.level) + kControlWidth;
  if (hasPixmap(r.cell0.pixmap)) width += pixmapSize(w, r.cell0.pixmap).width + kTextGap;
  return width + r.cell0.textWidth + 2 * kMarginX;
}

// ---- Shown rows ---------------------------------------------------------------

// Rebuilds the shown list and the natural column widths; one pass over the
// rows, run only after the rows or their expansion changed.
void ensureShown(Widget w) {
  State& s = st(w);
  if (!s.shownDirty) return;
  s.shownDirty = false;
  s.shown.clear();
  int nc = columnCount(w);
  s.naturalWidth.assign(nc, 0);
  for (int c = 1; c < nc; ++c)
    if (c < static_cast<int>(s.headings.size()))
      s.naturalWidth[c] = textWidth(s, s.headings[c]) + 2 * kMarginX;
  if (!s.headings.empty()) s.naturalWidth[0] = textWidth(s, s.headings[0]) + 2 * kMarginX;
  int hideBelow = INT_MAX;  // rows deeper than this level are hidden
  for (int i = 0; i < rowCount(w); ++i) {
    Row& r = *s.rows[i];
    // Set before the test below, so a hidden row also knows how many shown rows come before it.
    r.shownPos = static_cast<int>(s.shown.size());
    if (r.level > hideBelow) {
      r.shown = false;
      continue;
    }
    // Take levels 0, 1, 2, 0 with the first row collapsed: it sets the limit to 0, rows two and
    // three lie deeper and are skipped, and the fourth is shown and lifts the limit. Skipped rows
    // never reach this line, so an expanded row inside a collapsed one can't bring its children
    // back.
    hideBelow = (r.expands && !r.isExpanded) ? r.level : INT_MAX;
    r.shown = true;
    s.shown.push_back(i);
    s.naturalWidth[0] = std::max(s.naturalWidth[0], outlineWidth(w, r));
    // Rows grow their extra cells on demand and keep them when columns are taken away, so both
    // bounds are needed.
    for (int c = 1; c < nc && c <= static_cast<int>(r.more.size()); ++c) {
      const Cell& cell = r.more[c - 1];
      int cw = cell.textWidth + 2 * kMarginX;
      if (hasPixmap(cell.pixmap)) cw += pixmapSize(w, cell.pixmap).width + kTextGap;
      s.naturalWidth[c] = std::max(s.naturalWidth[c], cw);
    }
  }
  // The floor applies to the columns after the outline, so one with neither heading nor text can
  // still be seen.
  for (int c = 1; c < nc; ++c) s.naturalWidth[c] = std::max(s.naturalWidth[c], kMinOtherColumnWidth);
  s.contentWidth0 = s.naturalWidth.empty() ? 0 : s.naturalWidth[0];
}

int shownCount(Widget w) { return static_cast<int>(st(w).shown.size()); }

// Index in shown of the row, or of the nearest shown row before it (its
// collapsed ancestor), or 0.
int shownIndexNear(Widget w, int row) {
  State& s = st(w);
  if (row < 0 || s.shown.empty()) return 0;
  if (row >= rowCount(w)) return shownCount(w) - 1;
  const Row& r = *s.rows[row];
  if (r.shown) return r.shownPos;
  // With rows 0, 1 and 5 shown and 2 to 4 hidden, row 3 has shownPos 2, and index 1 is row 1, the
  // last one shown before it.
  return std::max(0, r.shownPos - 1);
}

int fitRows(Widget w) {
  State& s = st(w);
  // Counts whole rows. The result is at least 1 even for a view smaller than a row, so paging and
  // clamping still have something to work with.
  return std::max(1, s.viewH / std::max(1, s.rowHeight));
}

// ---- Layout -------------------------------------------------------------------

void setScrollBars(Widget w);

int shadow(Widget w) { return rec(w)->manager.shadow_thickness; }

// With a shadow of 2, rows of 17, a heading and no visible row count asked for, this is 4 + 17 +
// 10 * 17 = 191.
int preferredHeight(Widget w) {
  VwTreeGridPart& p = part(w);
  State& s = st(w);
  int rowsWanted = p.visibleRows > 0 ? p.visibleRows : kDefaultVisibleRows;
  int head = p.headingRows > 0 ? s.rowHeight : 0;
  return 2 * shadow(w) + head + rowsWanted * s.rowHeight;
}

void placeBar(Widget bar, bool want, bool& managed, int x, int y, int width, int height) {
  if (want) {
    // The bar gets its place before it is managed, so it appears where it belongs. Sizes are
    // raised to 1 because X refuses windows with a zero side.
    XtConfigureWidget(bar, x, y, std::max(1, width), std::max(1, height), 0);
    if (!managed) XtManageChild(bar);
  } else if (managed) {
    XtUnmanageChild(bar);
  }
  managed = want;
}

// Brings everything derived up to date: shown rows, scroll bars, view rectangle, column widths and
// scroll positions. Callers run it freely before using any of these; the pass over the rows
// happens only when the list is dirty, and unchanged bar values are not set again.
void layout(Widget w) {
  State& s = st(w);
  VwTreeGridPart& p = part(w);
  // Placing or setting a bar can lead back into this widget, so a nested call returns at once.
  if (s.inLayout) return;
  s.inLayout = true;
  ensureShown(w);
  int W = rec(w)->core.width, H = rec(w)->core.height, sh = shadow(w);
  s.headH = p.headingRows > 0 ? s.rowHeight : 0;
  int vsbW = p.vsb->core.width, hsbH = p.hsb->core.height;
  int nc = columnCount(w);
  int contentW = 0;
  for (int c = 0; c < nc; ++c) contentW += s.naturalWidth[c];
  bool needV = false, needH = false;
  // One bar takes room that may make the other necessary. In a 200 x 100 grid with shadow 2 and
  // bars of 15, seven rows of 16 (112) exceed 96 and need the vertical bar; content 190 wide
  // fitted in 196 but not in the remaining 181, so the second pass adds the horizontal one. The
  // data area only shrinks from pass to pass, so a bar once needed stays needed and three passes
  // settle it.
  for (int pass = 0; pass < 3; ++pass) {
    int dataW = W - 2 * sh - (needV ? vsbW : 0);
    int dataH = H - 2 * sh - s.headH - (needH ? hsbH : 0);
    needV = static_cast<long>(shownCount(w)) * s.rowHeight > dataH;
    needH = contentW > dataW;
  }
  s.boxW = std::max(0, W - (needV ? vsbW : 0));
  s.boxH = std::max(0, H - (needH ? hsbH : 0));
  s.viewX = sh;
  s.headY = sh;
  s.viewY = sh + s.headH;
  s.viewW = std::max(0, s.boxW - 2 * sh);
  s.viewH = std::max(0, s.boxH - 2 * sh - s.headH);
  placeBar(p.vsb, needV, s.vManaged, W - vsbW, 0, vsbW, s.boxH);
  placeBar(p.hsb, needH, s.hManaged, 0, H - hsbH, s.boxW, hsbH);

  s.columnWidth = s.naturalWidth;
  // Room left over goes to the outline column, so the columns fill the view and no strip on the
  // right stays unpainted.
  if (contentW < s.viewW && nc > 0) s.columnWidth[0] += s.viewW - contentW;
  // After the content narrows or the view widens, the old offset may point past the end; it is
  // pulled back, to 0 when everything fits.
  s.hOffset = std::max(0, std::min(s.hOffset, contentW - s.viewW));

  int count = shownCount(w);
  // Starts from the remembered row, then moves up if fewer rows than fit would follow it, and
  // writes the result back so that topRow and topShown agree.
  s.topShown = shownIndexNear(w, s.topRow);
  s.topShown = std::max(0, std::min(s.topShown, count - fitRows(w)));
  s.topRow = count ? s.shown[s.topShown] : 0;
  p.rows = rowCount(w);
  setScrollBars(w);
  s.inLayout = false;
}

void setScrollBars(Widget w) {
  State& s = st(w);
  VwTreeGridPart& p = part(w);
  int count = shownCount(w), fit = fitRows(w);
  // The vertical bar counts shown rows, not pixels. With 40 rows of which 10 fit, the maximum is
  // 40, the slider 10, the value at most 30 and a page 9, which leaves one row in common between
  // two pages. An empty grid still gets 1 and 1, since a Motif scroll bar needs a range and slider
  // above zero.
  int vMax = std::max(1, count), vSlider = std::max(1, std::min(fit, count)), vPage = std::max(1, fit - 1);
  int vValue = std::min(s.topShown, vMax - vSlider);
  // Setting resources makes the bar redraw and may bring a geometry request, so it is done just
  // when a value differs from the last one set.
  if (vMax != s.vMax || vSlider != s.vSlider || vValue != s.vValue || vPage != s.vPage) {
    XtVaSetValues(p.vsb, XmNminimum, 0, XmNmaximum, vMax, XmNsliderSize, vSlider, XmNvalue, vValue,
                  XmNpageIncrement, vPage, nullptr);
    s.vMax = vMax, s.vSlider = vSlider, s.vValue = vValue, s.vPage = vPage;
  }
  int contentW = 0;
  for (int width : s.columnWidth) contentW += width;
  int hMax = std::max(1, contentW), hSlider = std::max(1, std::min(s.viewW, hMax));
  int hValue = std::min(s.hOffset, hMax - hSlider);
  if (hMax != s.hMax || hSlider != s.hSlider || hValue != s.hValue) {
    XtVaSetValues(p.hsb, XmNminimum, 0, XmNmaximum, hMax, XmNsliderSize, hSlider, XmNvalue, hValue,
                  XmNpageIncrement, std::max(1, s.viewW - 10), XmNincrement, 10, nullptr);
    s.hMax = hMax, s.hSlider = hSlider, s.hValue = hValue;
  }
}

// The left edge in window coordinates. It may lie left of the view when the grid is scrolled
// sideways.
int columnX(Widget w, int column) {
  State& s = st(w);
  int x = s.viewX - s.hOffset;
  for (int c = 0; c < column; ++c) x += s.columnWidth[c];
  return x;
}

// ---- Drawing ------------------------------------------------------------------

void ensureGCs(Widget w) {
  State& s = st(w);
  // The two contexts are made and dropped as a pair, so testing one is enough. They need the
  // window, which is why this is called from drawing code after the check for a realized widget.
  if (s.gc) return;
  XGCValues v;
  v.foreground = rec(w)->manager.foreground;
  v.background = rec(w)->core.background_pixel;
  // Copying from a pixmap would otherwise send the client an event for every icon drawn.
  v.graphics_exposures = False;
  unsigned long mask = GCForeground | GCBackground | GCGraphicsExposures;
  if (s.font) {
    v.font = s.font->fid;
    mask |= GCFont;
  }
  s.gc = XCreateGC(XtDisplay(w), XtWindow(w), mask, &v);
  s.pixmapGC = XCreateGC(XtDisplay(w), XtWindow(w), GCForeground | GCBackground | GCGraphicsExposures, &v);
}

struct Clip {
  int x0, y0, x1, y1;  // half-open
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Clip intersect(Clip a, Clip b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

void setClip(Widget w, GC gc, Clip c) {
  XRectangle r;
  r.x = static_cast<short>(c.x0);
  r.y = static_cast<short>(c.y0);
  // An inverted rectangle becomes an empty one here; cast to unsigned directly, a negative size
  // would turn into a huge one.
  r.width = static_cast<unsigned short>(std::max(0, c.x1 - c.x0));
  r.height = static_cast<unsigned short>(std::max(0, c.y1 - c.y0));
  XSetClipRectangles(XtDisplay(w), gc, 0, 0, &r, 1, Unsorted);
}

void drawPixmap(Widget w, Pixmap pix, Pixmap mask, int x, int y, Pixel fg, Pixel bg, Clip clip) {
  State& s = st(w);
  PixmapSize size = pixmapSize(w, pix);
  // The visible part is worked out by hand because the clip of this context is needed for the
  // mask, and a context can't hold both a mask and a rectangle.
  Clip r = intersect({x, y, x + size.width, y + size.height}, clip);
  if (r.empty()) return;
  Display* d = XtDisplay(w);
  XSetForeground(d, s.pixmapGC, fg);
  XSetBackground(d, s.pixmapGC, bg);
  if (hasPixmap(mask)) {
    XSetClipMask(d, s.pixmapGC, mask);
    // The mask is aligned with the full picture, not with its visible part, so a half covered icon
    // keeps its shape.
    XSetClipOrigin(d, s.pixmapGC, x, y);
  } else {
    XSetClipMask(d, s.pixmapGC, None);
  }
  int sx = r.x0 - x, sy = r.y0 - y, cw = r.x1 - r.x0, ch = r.y1 - r.y0;
  // A bitmap is painted in the cell's colours, a picture of the window's depth is copied as it is.
  // A copy between other depths would be an X error, so such a picture is left out.
  if (size.depth == 1)
    XCopyPlane(d, pix, XtWindow(w), s.pixmapGC, sx, sy, cw, ch, r.x0, r.y0, 1);
  else if (size.depth == static_cast<int>(rec(w)->core.depth))
    XCopyArea(d, pix, XtWindow(w), s.pixmapGC, sx, sy, cw, ch, r.x0, r.y0);
}

// The order of the flags is left, right, top, bottom, as in applyCellArg. The lines lie inside the
// cell on its outermost pixels, so neighbouring cells don't paint over each other.
void drawBorders(Widget w, int x, int y, int width, int height, Pixel color) {
  State& s = st(w);
  Display* d = XtDisplay(w);
  Window win = XtWindow(w);
  XSetForeground(d, s.gc, color);
  if (s.borders[0]) XDrawLine(d, win, s.gc, x, y, x, y + height - 1);
  if (s.borders[1]) XDrawLine(d, win, s.gc, x + width - 1, y, x + width - 1, y + height - 1);
  if (s.borders[2]) XDrawLine(d, win, s.gc, x, y, x + width - 1, y);
  if (s.borders[3]) XDrawLine(d, win, s.gc, x, y + height - 1, x + width - 1, y + height - 1);
}

// Draws the icon, if there is one, and then the text to its right, both centred in the height. The
// background must be painted already, and the text relies on the clip that the caller has set in
// the main context.
void drawCellContent(Widget w, const Cell& cell, int x, int y, int height, Pixel fg, Pixel bg, Clip clip) {
  State& s = st(w);
  Display* d = XtDisplay(w);
  if (hasPixmap(cell.pixmap)) {
    PixmapSize size = pixmapSize(w, cell.pixmap);
    drawPixmap(w, cell.pixmap, cell.mask, x, y + (height - size.height) / 2, fg, bg, clip);
    x += size.width + kTextGap;
  }
  if (cell.hasText && !cell.text.empty()) {
    int baseline = y + (height - fontHeight(s)) / 2 + (s.font ? s.font->ascent : 10);
    XSetForeground(d, s.gc, fg);
    XDrawString(d, XtWindow(w), s.gc, x, baseline, cell.text.data(), static_cast<int>(cell.text.size()));
  }
}

void drawExpandBox(Widget w, const Row& r, int x, int y, Pixel fg) {
  State& s = st(w);
  Display* d = XtDisplay(w);
  Window win = XtWindow(w);
  // A box of 9 in a control of 14 starts (14 - 9) / 2 = 2 pixels in, with its middle at 4.
  int bx = x + (kControlWidth - kBoxSize) / 2, by = y + (s.rowHeight - kBoxSize) / 2;
  int mid = kBoxSize / 2;
  XSetForeground(d, s.gc, fg);
  // X draws an outline one pixel larger than the given size, hence the 1 taken off. A collapsed
  // row gets both strokes, a plus; an expanded one just the level stroke, a minus.
  XDrawRectangle(d, win, s.gc, bx, by, kBoxSize - 1, kBoxSize - 1);
  XDrawLine(d, win, s.gc, bx + 2, by + mid, bx + kBoxSize - 3, by + mid);
  if (!r.isExpanded) XDrawLine(d, win, s.gc, bx + mid, by + 2, bx + mid, by + kBoxSize - 3);
}

// Paints one shown row cell by cell within the clip and leaves that clip set in the main context,
// so callers reset it when done. Layout must be current, since the position follows from topShown.
void drawRow(Widget w, int shownIndex, Clip clip) {
  State& s = st(w);
  Display* d = XtDisplay(w);
  Window win = XtWindow(w);
  int row = s.shown[shownIndex];
  const Row& r = *s.rows[row];
  int y = s.viewY + (shownIndex - s.topShown) * s.rowHeight;
  Pixel normalBg = rec(w)->core.background_pixel, normalFg = rec(w)->manager.foreground;
  int x = s.viewX - s.hOffset;
  for (int c = 0; c < columnCount(w); ++c) {
    int cw = s.columnWidth[c];
    Clip cellClip = intersect({x, y, x + cw, y + s.rowHeight}, clip);
    if (!cellClip.empty()) {
      const Cell* cell = r.cellIfAny(c);
      Pixel bg = cell && cell->hasBackground ? cell->background : normalBg;
      Pixel fg = cell && cell->hasForeground ? cell->foreground : normalFg;
      // Selection swaps the normal colours and overrides the colours of the cell, so a selected
      // row looks the same whatever its cells were given.
      if (r.selected) bg = normalFg, fg = normalBg;
      setClip(w, s.gc, cellClip);
      XSetForeground(d, s.gc, bg);
      XFillRectangle(d, win, s.gc, x, y, cw, s.rowHeight);
      int cx = x + kMarginX;
      if (c == 0) {
        cx = x + outlineX(r.level);
        if (r.expands) drawExpandBox(w, r, cx, y, fg);
        cx += kControlWidth;
      }
      if (cell) drawCellContent(w, *cell, cx, y, s.rowHeight, fg, bg, cellClip);
      drawBorders(w, x, y, cw, s.rowHeight, rec(w)->manager.bottom_shadow_color);
      if (c == 0 && row == s.focusRow && s.hasFocus) {
        XSetForeground(d, s.gc, fg);
        XSetLineAttributes(d, s.gc, 1, LineOnOffDash, CapButt, JoinMiter);
        int fw = 0;
        for (int k = 0; k < columnCount(w); ++k) fw += s.columnWidth[k];
        XDrawRectangle(d, win, s.gc, x + 1, y + 1, std::max(1, fw - 3), std::max(1, s.rowHeight - 3));
        XSetLineAttributes(d, s.gc, 0, LineSolid, CapButt, JoinMiter);
      }
    }
    x += cw;
  }
}

void drawHeadings(Widget w, Clip clip) {
  State& s = st(w);
  if (s.headH <= 0) return;
  Display* d = XtDisplay(w);
  Window win = XtWindow(w);
  // The headings follow the sideways scrolling of the columns but keep their place at the top.
  int x = s.viewX - s.hOffset;
  Clip headClip = intersect({s.viewX, s.headY, s.viewX + s.viewW, s.headY + s.headH}, clip);
  for (int c = 0; c < columnCount(w); ++c) {
    int cw = s.columnWidth[c];
    Clip cellClip = intersect({x, s.headY, x + cw, s.headY + s.headH}, headClip);
    if (!cellClip.empty()) {
      setClip(w, s.gc, cellClip);
      XSetForeground(d, s.gc, rec(w)->core.background_pixel);
      XFillRectangle(d, win, s.gc, x, s.headY, cw, s.headH);
      XmeDrawShadows(d, win, rec(w)->manager.top_shadow_GC, rec(w)->manager.bottom_shadow_GC, x, s.headY, cw,
                     s.headH, 1, XmSHADOW_OUT);
      // A column beyond the given headings gets an empty cell: its background and shadow are
      // drawn, and no text.
      Cell cell;
      if (c < static_cast<int>(s.headings.size())) {
        cell.text = s.headings[c];
        cell.hasText = true;
      }
      drawCellContent(w, cell, x + kMarginX, s.headY, s.headH, rec(w)->manager.foreground,
                      rec(w)->core.background_pixel, cellClip);
    }
    x += cw;
  }
}

// Draws what lies in the rectangle of the window; only rows in the view.
void drawArea(Widget w, Clip area) {
  if (!XtIsRealized(w)) return;
  State& s = st(w);
  // Has to run before the area is compared with the view, as it may change the view, the first row
  // or the scroll bars.
  layout(w);
  ensureGCs(w);
  Display* d = XtDisplay(w);
  Window win = XtWindow(w);
  Clip view = intersect({s.viewX, s.viewY, s.viewX + s.viewW, s.viewY + s.viewH}, area);
  if (!view.empty()) {
    // With the view at 20, rows of 16 and an area from 30 to 60, the first row is 10 / 16 = 0 and
    // the last (59 - 20) / 16 = 2 below the top one. The 1 taken off accounts for the open lower
    // end; without it an area ending on a row border would draw one row too many.
    int first = s.topShown + (view.y0 - s.viewY) / s.rowHeight;
    int last = s.topShown + (view.y1 - 1 - s.viewY) / s.rowHeight;
    last = std::min(last, shownCount(w) - 1);
    for (int i = first; i <= last; ++i) drawRow(w, i, view);
    // The space under the last row is cleared here, for no row paints it. In an empty grid last is
    // -1, and this covers the whole view.
    int below = s.viewY + (last + 1 - s.topShown) * s.rowHeight;
    if (below < view.y1) {
      setClip(w, s.gc, view);
      XSetForeground(d, s.gc, rec(w)->core.background_pixel);
      XFillRectangle(d, win, s.gc, view.x0, std::max(below, view.y0), view.x1 - view.x0, view.y1 - below);
    }
  }
  drawHeadings(w, area);
  // The clip still holds the last cell drawn and would cut off the corner fill below.
  XSetClipMask(d, s.gc, None);
  int sh = shadow(w);
  if (sh > 0)
    XmeDrawShadows(d, win, rec(w)->manager.top_shadow_GC, rec(w)->manager.bottom_shadow_GC, 0, 0, s.boxW,
                   s.boxH, sh, XmSHADOW_IN);
  int W = rec(w)->core.width, H = rec(w)->core.height;
  if (s.boxW < W && s.boxH < H) {  // the corner between the two bars
    XSetForeground(d, s.gc, rec(w)->core.background_pixel);
    XFillRectangle(d, win, s.gc, s.boxW, s.boxH, W - s.boxW, H - s.boxH);
  }
}

void drawAll(Widget w) { drawArea(w, {0, 0, rec(w)->core.width, rec(w)->core.height}); }

Boolean redrawProc(XtPointer client) {
  Widget w = static_cast<Widget>(client);
  State& s = st(w);
  // Cleared before drawing, so that a change made meanwhile can queue a new redraw. Returning True
  // tells Xt that the work is done and the procedure is to be removed.
  s.redrawProc = 0;
  if (!part(w).layoutFrozen) drawAll(w);
  return True;
}

// Every change redraws once at the next idle turn, so a series of calls
// (a thousand rows expanded one by one) costs one layout and one drawing.
void scheduleRedraw(Widget w) {
  State& s = st(w);
  // While the layout is frozen nothing is queued; setValues schedules the redraw when it is
  // released. An unrealized grid gets its first drawing from the expose event.
  if (s.redrawProc || part(w).layoutFrozen || !XtIsRealized(w)) return;
  s.redrawProc = XtAppAddWorkProc(XtWidgetToApplicationContext(w), redrawProc, w);
}

// A row whose look changed (selection, focus, colour) is drawn at once when
// it is in view and nothing else waits, so that nothing drawn over the grid
// meanwhile (a drop indicator) is wiped by a later full redraw.
void damageRowRec(Widget w, const Row* r) {
  State& s = st(w);
  // With a full redraw waiting, that redraw will show the row in its new look, so drawing it now
  // would be wasted.
  if (!r || !XtIsRealized(w) || part(w).layoutFrozen || s.redrawProc) return;
  // The stored positions are out of date when the list is dirty, and the row might land in the
  // wrong place.
  if (s.shownDirty) {
    scheduleRedraw(w);
    return;
  }
  // One position beyond the whole rows is let through, as that row may be partly in view at the
  // bottom.
  if (!r->shown || r->shownPos < s.topShown || r->shownPos > s.topShown + fitRows(w)) return;
  ensureGCs(w);
  drawRow(w, r->shownPos, {s.viewX, s.viewY, s.viewX + s.viewW, s.viewY + s.viewH});
  XSetClipMask(XtDisplay(w), s.gc, None);
}

void damageRow(Widget w, int row) {
  if (row >= 0 && row < static_cast<int>(st(w).rows.size())) damageRowRec(w, st(w).rows[row]);
}

void damageChanges(Widget w, const std::vector<Change>& changes) {
  for (const Change& c : changes) damageRow(w, c.row);
}

// To be called after rows, their expansion or the width of their content changed. The work itself
// is put off to the redraw or to the next call that needs the layout.
void structureChanged(Widget w) {
  st(w).shownDirty = true;
  part(w).rows = rowCount(w);
  scheduleRedraw(w);
}

// ---- Callbacks ------------------------------------------------------------------

void callRowCallback(Widget w, const char* list, int reason, int row, int column, XEvent* event) {
  // Saves building the record when nobody listens, which pays off when thousands of rows change at
  // once.
  if (XtHasCallbacks(w, const_cast<char*>(list)) != XtCallbackHasSome) return;
  XmLGridCallbackStruct cbs;
  cbs.reason = reason;
  cbs.event = event;
  cbs.rowType = XmCONTENT;
  cbs.row = row;
  cbs.columnType = XmCONTENT;
  cbs.column = column;
  XtCallCallbacks(w, const_cast<char*>(list), &cbs);
}

// Runs deselect callbacks first, then select callbacks, then one summary for the whole batch that
// carries the last changed row. Client code may alter the grid in any of them, so callers must
// check a row index again afterwards.
void notifyChanges(Widget w, const std::vector<Change>& changes, XEvent* event) {
  if (changes.empty()) return;
  for (const Change& c : changes)
    if (!c.selected) callRowCallback(w, XmNdeselectCallback, XmCR_DESELECT_ROW, c.row, 0, event);
  for (const Change& c : changes)
    if (c.selected) callRowCallback(w, XmNselectCallback, XmCR_SELECT_ROW, c.row, 0, event);
  callRowCallback(w, XmNrowSelectionChangedCallback, XmCR_ROW_SELECTION_CHANGED, changes.back().row, 0,
                  event);
}

// The one place where a row's selected flag is switched, which keeps the count and the lower bound
// in step with it. A row already in the wanted state adds no change and so causes no callback. The
// row must be valid.
void setSelected(Widget w, int row, bool on, std::vector<Change>& changes) {
  State& s = st(w);
  Row& r = *s.rows[row];
  if (r.selected == on) return;
  r.selected = on;
  s.selectedCount += on ? 1 : -1;
  if (on) s.selectedFrom = std::min(s.selectedFrom, row);
  if (s.selectedCount == 0) s.selectedFrom = INT_MAX;
  changes.push_back({row, on});
}

void deselectAllBut(Widget w, int keep, std::vector<Change>& changes) {
  State& s = st(w);
  if (s.selectedCount == 0 || (s.selectedCount == 1 && keep >= 0 && s.rows[keep]->selected)) return;
  // With rows 3, 5 and 9 selected and 5 to keep, left is 1: the scan starts at the lower bound,
  // clears 3 and 9 and stops as soon as the count is down to 1. The kept row is never switched off
  // and on, so it reports no change.
  const int left = keep >= 0 && s.rows[keep]->selected ? 1 : 0;
  for (int i = s.selectedFrom; i < rowCount(w) && s.selectedCount > left; ++i)
    if (i != keep) setSelected(w, i, false, changes);
  if (left) s.selectedFrom = keep;
}

bool validRow(Widget w, int row) { return row >= 0 && row < rowCount(w); }

// Selects row as the policy says; keep: add to the selection (multiple).
void selectByPolicy(Widget w, int row, bool keep, std::vector<Change>& changes) {
  unsigned char policy = part(w).selectionPolicy;
  if (policy == XmSELECT_NONE) return;
  // Adding to the selection is possible in the multiple policy alone; in the others the new row
  // replaces the old ones even when keep is set.
  if (policy != XmSELECT_MULTIPLE_ROW || !keep) deselectAllBut(w, row, changes);
  setSelected(w, row, true, changes);
}

// ---- Focus and scrolling ----------------------------------------------------------

void setTopShown(Widget w, int index) {
  State& s = st(w);
  layout(w);
  int count = shownCount(w);
  index = std::max(0, std::min(index, count - fitRows(w)));
  if (count == 0) return;
  // Nothing to do when both the position and the row behind it are the same. Otherwise the two are
  // updated together, because layout works out the position from topRow again.
  if (index == s.topShown && s.topRow == s.shown[index]) return;
  s.topShown = index;
  s.topRow = s.shown[index];
  setScrollBars(w);
  scheduleRedraw(w);
}

void makeFocusRowVisible(Widget w) {
  State& s = st(w);
  if (!validRow(w, s.focusRow)) return;
  layout(w);
  // For a focus row inside a collapsed branch this is its nearest shown row, so that one is
  // brought into view.
  int idx = shownIndexNear(w, s.focusRow);
  if (idx < s.topShown)
    setTopShown(w, idx);
  else if (idx >= s.topShown + fitRows(w))
    setTopShown(w, idx - fitRows(w) + 1);
}

void setFocusRow(Widget w, int row) {
  State& s = st(w);
  if (s.focusRow == row) return;
  int old = s.focusRow;
  s.focusRow = row;
  // The focus outline is drawn just while the grid has the keyboard focus; without it neither row
  // looks different.
  if (s.hasFocus) {
    damageRow(w, old);
    damageRow(w, row);
  }
}

// ---- Hit tests ----------------------------------------------------------------------

bool hitContent(Widget w, int x, int y, int* row, int* column) {
  State& s = st(w);
  layout(w);
  if (x < s.viewX || x >= s.viewX + s.viewW || y < s.viewY || y >= s.viewY + s.viewH) return false;
  // Whole division also maps a click on a partly visible last row to that row.
  int idx = s.topShown + (y - s.viewY) / s.rowHeight;
  // The point lies in the empty space below the last row. On every failing path the outputs are
  // left unset.
  if (idx >= shownCount(w)) return false;
  int cx = s.viewX - s.hOffset, c = 0;
  for (; c < columnCount(w); ++c) {
    if (x < cx + s.columnWidth[c]) break;
    cx += s.columnWidth[c];
  }
  if (c >= columnCount(w)) return false;
  *row = s.shown[idx];
  *column = c;
  return true;
}

bool onExpandControl(Widget w, int row, int x) {
  State& s = st(w);
  const Row& r = *s.rows[row];
  if (!r.expands) return false;
  // The control moves with the indent and the sideways scroll, so its place is computed for the
  // row at hand. Its whole 14 pixel width reacts, not just the drawn box.
  int cx = columnX(w, 0) + outlineX(r.level);
  return x >= cx && x < cx + kControlWidth;
}

// ---- Actions ----------------------------------------------------------------------------

void pressAction(Widget w, XEvent* event, String*, Cardinal*) {
  if (event->type != ButtonPress) return;
  // A click also gives the grid the keyboard focus, so the arrow keys work right after it.
  XmProcessTraversal(w, XmTRAVERSE_CURRENT);
  State& s = st(w);
  int row, column;
  if (!hitContent(w, event->xbutton.x, event->xbutton.y, &row, &column)) return;
  Row& r = *s.rows[row];
  if (onExpandControl(w, row, event->xbutton.x)) {
    r.isExpanded = !r.isExpanded;
    // A press on the control must not count as the first half of a double click on the row.
    s.lastPressRow = -1;
    structureChanged(w);
    if (r.isExpanded)
      callRowCallback(w, XmNexpandCallback, XmCR_EXPAND_ROW, row, column, event);
    else
      callRowCallback(w, XmNcollapseCallback, XmCR_COLLAPSE_ROW, row, column, event);
    return;
  }
  bool doubleClick = row == s.lastPressRow && event->xbutton.time - s.lastPressTime <=
                                                  static_cast<Time>(XtGetMultiClickTime(XtDisplay(w)));
  // After a double click the memory is wiped, so a quick third press starts a new pair instead of
  // activating again.
  s.lastPressRow = doubleClick ? -1 : row;
  s.lastPressTime = event->xbutton.time;
  unsigned int state = event->xbutton.state;
  std::vector<Change> changes;
  switch (part(w).selectionPolicy) {
    case XmSELECT_SINGLE_ROW:
      // A Ctrl click on the selected row clears the selection; in the browse policy below a click
      // always leaves its row selected.
      if ((state & ControlMask) && r.selected)
        setSelected(w, row, false, changes);
      else
        selectByPolicy(w, row, false, changes);
      break;
    case XmSELECT_BROWSE_ROW:
      selectByPolicy(w, row, false, changes);
      break;
    case XmSELECT_MULTIPLE_ROW:
      if (state & ControlMask) {
        setSelected(w, row, !r.selected, changes);
        s.anchorRow = row;
      } else if ((state & ShiftMask) && validRow(w, s.anchorRow)) {
        // A Shift click selects the shown rows between the anchor and this one and clears those
        // outside. The anchor stays: with 4 as the anchor, a click on 7 selects 4 to 7, and a
        // following one on 2 selects 2 to 4. Hidden rows within the range keep their state.
        int a = std::min(s.anchorRow, row), b = std::max(s.anchorRow, row);
        for (int i = 0; i < rowCount(w); ++i)
          if (i < a || i > b) setSelected(w, i, false, changes);
        for (int i = a; i <= b; ++i)
          if (s.rows[i]->shown) setSelected(w, i, true, changes);
      } else {
        selectByPolicy(w, row, false, changes);
        s.anchorRow = row;
      }
      break;
    default:
      break;
  }
  setFocusRow(w, row);
  s.focusColumn = column;
  // The rows are drawn before the callbacks run, so the user sees the selection even if client
  // code takes its time.
  damageChanges(w, changes);
  notifyChanges(w, changes, event);
  // The selection callbacks may have deleted rows, hence the new check before the index is used
  // again.
  if (doubleClick && validRow(w, row))
    callRowCallback(w, XmNactivateCallback, XmCR_ACTIVATE, row, column, event);
}

void dragAction(Widget w, XEvent* event, String*, Cardinal*) {
  if (event->type != MotionNotify || part(w).selectionPolicy != XmSELECT_BROWSE_ROW) return;
  State& s = st(w);
  layout(w);
  // The pointer is held to the view, so dragging past the edge keeps choosing the outermost
  // visible row instead of losing it.
  int y = std::max(s.viewY, std::min(event->xmotion.y, s.viewY + s.viewH - 1));
  int x = std::max(s.viewX, std::min(event->xmotion.x, s.viewX + s.viewW - 1));
  int row, column;
  // Motion within the row that is already the sole selection stops here; otherwise each small move
  // would run the callbacks.
  if (!hitContent(w, x, y, &row, &column) || (s.rows[row]->selected && s.selectedCount == 1)) return;
  std::vector<Change> changes;
  selectByPolicy(w, row, false, changes);
  setFocusRow(w, row);
  damageChanges(w, changes);
  notifyChanges(w, changes, event);
}

void activateAction(Widget w, XEvent* event, String*, Cardinal*) {
  State& s = st(w);
  if (validRow(w, s.focusRow)) callRowCallback(w, XmNactivateCallback, XmCR_ACTIVATE, s.focusRow, 0, event);
}

// Keys by their plain keysym: Motif turns the arrows into virtual keysyms
// whose names need a keysym database this system may lack.
void keyAction(Widget w, XEvent* event, String*, Cardinal*) {
  if (event->type != KeyPress) return;
  // Index 0 is the key without modifiers, so Shift doesn't change which key is recognised.
  KeySym sym = XLookupKeysym(&event->xkey, 0);
  std::string what = sym == XK_Up || sym == XK_KP_Up         ? "up"
                     : sym == XK_Down || sym == XK_KP_Down   ? "down"
                     : sym == XK_Prior || sym == XK_KP_Prior ? "pageup"
                     : sym == XK_Next || sym == XK_KP_Next   ? "pagedown"
                     : sym == XK_space || sym == XK_Select   ? "select"
                                                             : "";
  if (what.empty()) return;
  State& s = st(w);
  layout(w);
  if (shownCount(w) == 0) return;
  // Without a valid focus row this is -1: select then does nothing, and the moving keys start at
  // the first row.
  int idx = validRow(w, s.focusRow) ? shownIndexNear(w, s.focusRow) : -1;
  if (what == "select") {
    if (idx < 0) return;
    std::vector<Change> changes;
    Row& r = *s.rows[s.focusRow];
    // In the multiple policy the key toggles the focus row and leaves the other rows alone; in the
    // others it selects the row.
    if (part(w).selectionPolicy == XmSELECT_MULTIPLE_ROW && r.selected)
      setSelected(w, s.focusRow, false, changes);
    else
      selectByPolicy(w, s.focusRow, true, changes);
    damageChanges(w, changes);
    notifyChanges(w, changes, event);
    return;
  }
  // The same step as the page increment of the scroll bar, so one row of the old page stays in
  // view.
  int page = std::max(1, fitRows(w) - 1);
  int to = what == "up" ? idx - 1 : what == "down" ? idx + 1 : what == "pageup" ? idx - page : idx + page;
  if (idx < 0) to = 0;
  to = std::max(0, std::min(to, shownCount(w) - 1));
  setFocusRow(w, s.shown[to]);
  makeFocusRowVisible(w);
  // Only the browse policy ties the selection to the focus; in the others the keys move the focus
  // alone.
  if (part(w).selectionPolicy == XmSELECT_BROWSE_ROW) {
    std::vector<Change> changes;
    selectByPolicy(w, s.focusRow, false, changes);
    damageChanges(w, changes);
    notifyChanges(w, changes, event);
  }
}

// Serves both bars, for dragging and for the final value. The new value is noted as already set
// before anything else, so setScrollBars doesn't send it back to the bar under the user's hand.
void scrollBarMoved(Widget bar, XtPointer client, XtPointer call) {
  Widget w = static_cast<Widget>(client);
  State& s = st(w);
  int value = static_cast<XmScrollBarCallbackStruct*>(call)->value;
  if (bar == part(w).vsb) {
    s.vValue = value;
    setTopShown(w, value);
  } else {
    s.hValue = value;
    if (s.hOffset != value) {
      s.hOffset = value;
      scheduleRedraw(w);
    }
  }
}

// ---- Cell resources in set and get calls ----------------------------------------------

struct Target {
  // Null both when no row was named and when the named one doesn't exist; rowGiven tells the two
  // apart, because no row at all means every row.
  Row* row = nullptr;
  int column = -1;
  bool rowGiven = false;
  bool columnGiven = false;
  unsigned char rowType = XmCONTENT;
};

bool named(const ArgList arg, const char* name) { return std::strcmp(arg->name, name) == 0; }

Target readTarget(Widget w, ArgList args, Cardinal n) {
  State& s = st(w);
  Target t;
  // The arguments are read through once before any is applied, so the row and column may stand
  // anywhere in the list. If one is repeated, the last counts.
  for (Cardinal i = 0; i < n; ++i) {
    ArgList a = &args[i];
    if (named(a, XmNrow)) {
      t.rowGiven = true;
      int r = static_cast<int>(a->value);
      t.row = validRow(w, r) ? s.rows[r] : nullptr;
    } else if (named(a, XmNrowPtr)) {
      t.rowGiven = true;
      t.row = reinterpret_cast<Row*>(a->value);
    } else if (named(a, XmNcolumn)) {
      t.columnGiven = true;
      t.column = static_cast<int>(a->value);
    } else if (named(a, XmNcolumnPtr)) {
      t.columnGiven = true;
      auto* c = reinterpret_cast<VwTreeGridColumnRec*>(a->value);
      t.column = c ? c->index : -1;
    } else if (named(a, XmNrowType)) {
      t.rowType = static_cast<unsigned char>(a->value);
    }
  }
  // A value of its own, so that a bad column is ignored and not mistaken for the case where none
  // was given, which would reach all columns.
  if (t.columnGiven && (t.column < 0 || t.column >= columnCount(w))) t.column = -2;  // names no column
  return t;
}

// Applies one cell setting to the cells the target names; false when the
// argument is no cell resource.
bool applyCellArg(Widget w, const Target& t, ArgList a, bool& structure) {
  State& s = st(w);
  XtArgVal v = a->value;
  int border = named(a, XmNcellLeftBorderType)     ? 0
               : named(a, XmNcellRightBorderType)  ? 1
               : named(a, XmNcellTopBorderType)    ? 2
               : named(a, XmNcellBottomBorderType) ? 3
                                                   : -1;
  if (border >= 0) {
    // Border types belong to the grid as a whole, so a row or column named in the same call
    // doesn't narrow them.
    s.borders[border] = static_cast<unsigned char>(v);
    return true;
  }
  bool rowRes = named(a, XmNrowExpands) || named(a, XmNrowIsExpanded);
  bool cellRes = named(a, XmNcellString) || named(a, XmNcellPixmap) || named(a, XmNcellPixmapMask) ||
                 named(a, XmNcellBackground) || named(a, XmNcellForeground);
  if (!rowRes && !cellRes) return false;
  // Settings aimed at other row types, such as headings, are taken as handled without any effect.
  if (t.rowType != XmCONTENT && t.rowType != XmALL_TYPES) return true;
  if (t.column == -2 || (t.rowGiven && !t.row)) return true;
  if (rowRes) {
    // Expansion is set on a named row alone; without one the argument has no effect.
    if (!t.row) return true;
    bool on = v != 0;
    bool& field = named(a, XmNrowExpands) ? t.row->expands : t.row->isExpanded;
    // Setting the state a row already has doesn't force the list to be rebuilt.
    if (field != on) {
      field = on;
      structure = true;
    }
    return true;
  }
  auto applyTo = [&](Cell& c) {
    if (named(a, XmNcellString)) {
      setCellText(w, c, reinterpret_cast<XmString>(v));
      structure = true;  // widths follow the text
    } else if (named(a, XmNcellPixmap)) {
      c.pixmap = static_cast<Pixmap>(v);
      notePixmap(w, c.pixmap);
      structure = true;
    } else if (named(a, XmNcellPixmapMask)) {
      c.mask = static_cast<Pixmap>(v);
    } else if (named(a, XmNcellBackground)) {
      c.background = static_cast<Pixel>(v);
      c.hasBackground = true;
    } else {
      c.foreground = static_cast<Pixel>(v);
      c.hasForeground = true;
    }
  };
  // A given column narrows the range to itself; with 3 columns and none given it runs from 0 to 2.
  int c0 = t.columnGiven ? t.column : 0, c1 = t.columnGiven ? t.column : columnCount(w) - 1;
  if (t.row) {
    for (int c = c0; c <= c1; ++c) applyTo(t.row->cell(c));
    return true;
  }
  // No row: every row, and the colours of rows added later.
  if (named(a, XmNcellBackground) || named(a, XmNcellForeground)) applyTo(s.defaults);
  // Creates the missing cells of every row on the way, so this call costs memory in proportion to
  // rows times columns.
  for (Row* r : s.rows)
    for (int c = c0; c <= c1; ++c) applyTo(r->cell(c));
  return true;
}

// Writes one value through the address the caller put in the argument, in the type the resource
// has. Arguments it doesn't know, or whose row or column names nothing, leave the caller's
// variable alone.
void getCellArg(Widget w, const Target& t, ArgList a) {
  State& s = st(w);
  VwTreeGridPart& p = part(w);
  XtPointer out = reinterpret_cast<XtPointer>(a->value);
  if (named(a, XmNscrollRow)) {
    // The row at the top may be out of date while a redraw waits, so the layout is settled before
    // it is reported.
    layout(w);
    *static_cast<int*>(out) = s.topRow;
    return;
  }
  if (named(a, XmNvisibleRows)) {
    // With no count asked for, the answer is the number of whole rows that fit the current height.
    layout(w);
    *static_cast<int*>(out) = p.visibleRows > 0 ? p.visibleRows : s.viewH / std::max(1, s.rowHeight);
    return;
  }
  if (named(a, XmNrows)) {
    *static_cast<int*>(out) = rowCount(w);
    return;
  }
  int border = named(a, XmNcellLeftBorderType)     ? 0
               : named(a, XmNcellRightBorderType)  ? 1
               : named(a, XmNcellTopBorderType)    ? 2
               : named(a, XmNcellBottomBorderType) ? 3
                                                   : -1;
  if (border >= 0) {
    *static_cast<unsigned char*>(out) = s.borders[border];
    return;
  }
  if (!t.row) return;
  const Row& r = *t.row;
  if (named(a, XmNrowExpands)) {
    *static_cast<Boolean*>(out) = r.expands;
    return;
  }
  if (named(a, XmNrowIsExpanded)) {
    *static_cast<Boolean*>(out) = r.isExpanded;
    return;
  }
  if (named(a, XmNrowLevel)) {
    *static_cast<int*>(out) = r.level;
    return;
  }
  if (named(a, XmNrowSelected)) {
    *static_cast<Boolean*>(out) = r.selected;
    return;
  }
  int column = t.columnGiven ? t.column : 0;
  if (column < 0) return;
  Cell none;
  const Cell* c = r.cellIfAny(column);
  // A cell never set reads like an empty one: no string, unspecified pixmaps and the colours of
  // the widget.
  if (!c) c = &none;
  if (named(a, XmNcellString)) {
    *static_cast<XmString*>(out) = c->hasText ? VwCreateXmString(c->text.c_str()) : nullptr;
  } else if (named(a, XmNcellPixmap)) {
    *static_cast<Pixmap*>(out) = c->pixmap;
  } else if (named(a, XmNcellPixmapMask)) {
    *static_cast<Pixmap*>(out) = c->mask;
  } else if (named(a, XmNcellBackground)) {
    *static_cast<Pixel*>(out) = c->hasBackground ? c->background : rec(w)->core.background_pixel;
  } else if (named(a, XmNcellForeground)) {
    *static_cast<Pixel*>(out) = c->hasForeground ? c->foreground : rec(w)->manager.foreground;
  }
}

// ---- Class methods ----------------------------------------------------------------------------

void loadFont(Widget w) {
  State& s = st(w);
  XmFontList table = XmeGetDefaultRenderTable(w, XmTEXT_FONTLIST);
  XFontStruct* fs = nullptr;
  // This font belongs to the render table and is merely borrowed, so ownFont stays false and
  // destroy leaves it alone.
  if (table && XmeRenderTableGetDefaultFont(table, &fs) && fs) {
    s.font = fs;
    return;
  }
  // A font loaded here has to be freed again. If this fails too, font is null, text measures 0 and
  // the fallback height applies.
  s.font = XLoadQueryFont(XtDisplay(w), "fixed");
  s.ownFont = s.font != nullptr;
}

void parseHeadings(Widget w) {
  State& s = st(w);
  s.headings.clear();
  const char* text = part(w).simpleHeadings;
  if (!text) return;
  std::string all = text;
  size_t start = 0;
  // Empty pieces count: "A|B|" gives A, B and an empty third heading, and an empty string gives
  // one empty heading.
  while (true) {
    size_t bar = all.find('|', start);
    s.headings.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
}

void setColumnCount(Widget w, int n) {
  State& s = st(w);
  // There is always the outline column, which other code relies on when it uses column 0 without a
  // check.
  n = std::max(1, n);
  part(w).columns = n;
  while (columnCount(w) < n) {
    auto c = std::make_unique<VwTreeGridColumnRec>();
    c->index = columnCount(w);
    s.columns.push_back(std::move(c));
  }
  // Cuts off surplus columns and with them their handles; the rows keep the cells, which reappear
  // if the count grows again.
  s.columns.resize(n);
  s.shownDirty = true;
}

void initialize(Widget, Widget w, ArgList, Cardinal*) {
  VwTreeGridPart& p = part(w);
  // Comes before the scroll bars are created, since their geometry requests reach geometryManager,
  // which uses the State.
  p.st = new State;
  p.rows = 0;
  // Xt stores just the caller's pointer, so the grid takes its own copy, freed in destroy or when
  // setValues replaces it.
  if (p.simpleHeadings) p.simpleHeadings = XtNewString(p.simpleHeadings);
  loadFont(w);
  updateRowHeight(w);
  setColumnCount(w, p.columns);
  parseHeadings(w);
  // The bars are created unmanaged; layout manages each of them when the content needs it.
  p.vsb = XtVaCreateWidget("vertScrollBar", xmScrollBarWidgetClass, w, XmNorientation, XmVERTICAL,
                           XmNtraversalOn, False, nullptr);
  p.hsb = XtVaCreateWidget("horizScrollBar", xmScrollBarWidgetClass, w, XmNorientation, XmHORIZONTAL,
                           XmNtraversalOn, False, nullptr);
  for (Widget bar : {p.vsb, p.hsb}) {
    XtAddCallback(bar, XmNvalueChangedCallback, scrollBarMoved, w);
    XtAddCallback(bar, XmNdragCallback, scrollBarMoved, w);
  }
  // Only sizes left at zero are filled in. The height depends on the font and row height, which is
  // why those are settled earlier.
  if (rec(w)->core.width == 0) rec(w)->core.width = kDefaultWidth;
  if (rec(w)->core.height == 0) rec(w)->core.height = static_cast<Dimension>(preferredHeight(w));
}

void destroy(Widget w) {
  VwTreeGridPart& p = part(w);
  State* s = p.st;
  // A redraw still queued would otherwise run with a widget that no longer exists.
  if (s->redrawProc) XtRemoveWorkProc(s->redrawProc);
  for (Row* r : s->rows) delete r;
  if (s->gc) XFreeGC(XtDisplay(w), s->gc);
  if (s->pixmapGC) XFreeGC(XtDisplay(w), s->pixmapGC);
  if (s->ownFont) XFreeFont(XtDisplay(w), s->font);
  XtFree(p.simpleHeadings);
  delete s;
  p.st = nullptr;
}

void resize(Widget w) {
  layout(w);
  scheduleRedraw(w);
}

void expose(Widget w, XEvent*, Region region) {
  // Exposed parts stay unpainted while the layout is frozen; the full redraw on release makes up
  // for it.
  if (part(w).layoutFrozen) return;
  XRectangle r;
  XClipBox(region, &r);
  drawArea(w, {r.x, r.y, r.x + r.width, r.y + r.height});
}

Boolean setValues(Widget old, Widget, Widget w, ArgList args, Cardinal* n) {
  VwTreeGridPart& o = part(old);
  VwTreeGridPart& p = part(w);
  State& s = st(w);
  bool redraw = false, structure = false;
  // Xt has already stored whatever the caller passed, so the row count and the two bars are put
  // back.
  p.rows = rowCount(w);  // read only
  p.hsb = o.hsb;
  p.vsb = o.vsb;
  // Compares addresses, not text: an unchanged resource still points at the grid's own copy. The
  // old copy is freed after a new pointer has arrived.
  if (p.simpleHeadings != o.simpleHeadings) {
    XtFree(o.simpleHeadings);
    p.simpleHeadings = p.simpleHeadings ? XtNewString(p.simpleHeadings) : nullptr;
    parseHeadings(w);
    structure = true;
  }
  if (p.columns != o.columns) {
    setColumnCount(w, p.columns);
    structure = true;
  }
  if (p.headingRows != o.headingRows || p.visibleRows != o.visibleRows) {
    p.headingRows = std::max(0, std::min(p.headingRows, 1));
    // Changing the field is enough, as Xt compares the sizes after this method and asks the parent
    // for the new one.
    rec(w)->core.height = static_cast<Dimension>(preferredHeight(w));
    structure = true;
  }
  if (rec(w)->core.background_pixel != rec(old)->core.background_pixel ||
      rec(w)->manager.foreground != rec(old)->manager.foreground) {
    if (s.gc) {
      // ensureGCs makes both contexts again with the new colours at the next drawing.
      XFreeGC(XtDisplay(w), s.gc);
      XFreeGC(XtDisplay(w), s.pixmapGC);
      s.gc = s.pixmapGC = nullptr;
    }
    redraw = true;
  }
  if (p.selectionPolicy != o.selectionPolicy) redraw = true;
  // Read after the column count was applied, so one call may add a column and set cells in it.
  Target t = readTarget(w, args, *n);
  bool scroll = false, cells = false;
  // The old record is a byte copy that shares the State pointer, so the previous row height can't
  // be read from it and must be saved before the icons are applied.
  const int oldRowHeight = s.rowHeight;
  for (Cardinal i = 0; i < *n; ++i) {
    if (named(&args[i], XmNscrollRow)) scroll = true;
    if (applyCellArg(w, t, &args[i], structure)) cells = true;
  }
  // Without a single target row the change may touch any part of the view, so the whole of it is
  // drawn.
  if (cells && !t.row) redraw = true;
  if (s.rowHeight != oldRowHeight && p.visibleRows > 0)
    rec(w)->core.height = static_cast<Dimension>(preferredHeight(w));
  if (structure) structureChanged(w);
  if (scroll) {
    layout(w);
    // Done after the structural changes, so the position is looked up in the new list. A hidden
    // row scrolls to its nearest shown ancestor.
    setTopShown(w, shownIndexNear(w, p.scrollRow));
  }
  if (p.layoutFrozen != o.layoutFrozen && !p.layoutFrozen) {
    layout(w);
    redraw = true;
  }
  if (redraw || structure)
    scheduleRedraw(w);
  else if (cells)
    damageRowRec(w, t.row);
  // Tells Xt not to clear and expose the window; the grid has arranged its own drawing.
  return False;
}

// Runs after Xt has copied the plain fields, so live values such as the row count or the top row
// replace what was stored there.
void getValuesHook(Widget w, ArgList args, Cardinal* n) {
  Target t = readTarget(w, args, *n);
  for (Cardinal i = 0; i < *n; ++i) getCellArg(w, t, &args[i]);
}

// Prefers the current width and the height for the wanted rows. It accepts a proposal that matches
// both, says no when the grid already has that size, and otherwise offers it as a compromise.
XtGeometryResult queryGeometry(Widget w, XtWidgetGeometry* intended, XtWidgetGeometry* preferred) {
  preferred->request_mode = CWWidth | CWHeight;
  preferred->width = rec(w)->core.width;
  preferred->height = static_cast<Dimension>(preferredHeight(w));
  if ((intended->request_mode & CWHeight) && intended->height == preferred->height &&
      (intended->request_mode & CWWidth) && intended->width == preferred->width)
    return XtGeometryYes;
  if (preferred->width == rec(w)->core.width && preferred->height == rec(w)->core.height) return XtGeometryNo;
  return XtGeometryAlmost;
}

// The scroll bars may change their thickness; the grid places them.
XtGeometryResult geometryManager(Widget child, XtWidgetGeometry* request, XtWidgetGeometry*) {
  // A query asks just whether the change would be allowed, so nothing is altered.
  if (request->request_mode & XtCWQueryOnly) return XtGeometryYes;
  if (request->request_mode & CWWidth) child->core.width = request->width;
  if (request->request_mode & CWHeight) child->core.height = request->height;
  Widget w = XtParent(child);
  if (!st(w).inLayout) {
    // Forgetting the last values makes the next layout set the bars afresh. During layout this is
    // skipped, as the request is then a result of the grid's own work.
    st(w).vMax = st(w).hMax = -1;
    scheduleRedraw(w);
  }
  return XtGeometryYes;
}

// Nothing to arrange here: placeBar configures a bar itself before managing it.
void changeManaged(Widget) {}

// A grid that is insensitive or has traversal turned off is passed over by the keyboard; a tab
// group type makes it a Tab stop, anything else a member of the group around it.
XmNavigability navigable(Widget w) {
  XmManagerPart& m = rec(w)->manager;
  if (!XtIsSensitive(w) || !m.traversal_on) return XmNOT_NAVIGABLE;
  if (m.navigation_type == XmTAB_GROUP || m.navigation_type == XmSTICKY_TAB_GROUP ||
      m.navigation_type == XmEXCLUSIVE_TAB_GROUP)
    return XmTAB_NAVIGABLE;
  return XmCONTROL_NAVIGABLE;
}

void focusChange(Widget w, XmFocusChange change) {
  State& s = st(w);
  // Other kinds of focus change leave the state as it is, so just a real gain or loss redraws the
  // outline.
  bool in = change == XmFOCUS_IN ? true : change == XmFOCUS_OUT ? false : s.hasFocus;
  if (in == s.hasFocus) return;
  s.hasFocus = in;
  damageRow(w, s.focusRow);
}

XmBaseClassExtRec baseClassExt;

// Fills Motif's extension record at run time. The inherit values are placeholders that Motif
// replaces with the manager's methods; only navigable and focusChange are the grid's own.
void classInitialize() {
  XmBaseClassExtRec& e = baseClassExt;
  std::memset(&e, 0, sizeof e);
  e.next_extension = nullptr;
  e.record_type = XmQmotif;
  e.version = XmBaseClassExtVersion;
  e.record_size = sizeof(XmBaseClassExtRec);
  e.initializePrehook = XmInheritInitializePrehook;
  e.setValuesPrehook = XmInheritSetValuesPrehook;
  e.initializePosthook = XmInheritInitializePosthook;
  e.setValuesPosthook = XmInheritSetValuesPosthook;
  e.secondaryObjectClass = XmInheritClass;
  e.secondaryObjectCreate = XmInheritSecObjectCreate;
  e.getSecResData = XmInheritGetSecResData;
  e.getValuesPrehook = XmInheritGetValuesPrehook;
  e.getValuesPosthook = XmInheritGetValuesPosthook;
  e.classPartInitPrehook = XmInheritClassPartInitPrehook;
  e.classPartInitPosthook = XmInheritClassPartInitPosthook;
  e.widgetNavigable = navigable;
  e.focusChange = focusChange;
  XmBaseClassExt* super = _XmGetBaseClassExtPtr(xmManagerWidgetClass, XmQmotif);
  // The flags are Motif's quick subclass marks, copied from the manager class so that the grid is
  // recognised as one.
  if (super && *super) std::memcpy(e.flags, (*super)->flags, sizeof e.flags);
}

XtActionsRec actions[] = {
    {const_cast<char*>("VwTreeGridPress"), pressAction},
    {const_cast<char*>("VwTreeGridDrag"), dragAction},
    {const_cast<char*>("VwTreeGridActivate"), activateAction},
    {const_cast<char*>("VwTreeGridKey"), keyAction},
};

// Mouse bindings of the class. The drag binding covers motion with button 1 down, and dragAction
// narrows it to the browse policy.
char translations[] =
    "<Btn1Down>: VwTreeGridPress()\n"
    "<Btn1Motion>: VwTreeGridDrag()";

// Motif merges a manager's traversal translations over its own, so the keys
// are given here, where the arrows would otherwise move between children.
char keyTranslations[] =
    "<EnterWindow>: ManagerEnter()\n"
    "<LeaveWindow>: ManagerLeave()\n"
    "<FocusOut>: ManagerFocusOut()\n"
    "<FocusIn>: ManagerFocusIn()\n"
    "s ~m ~a <Key>Tab: ManagerGadgetPrevTabGroup()\n"
    "~m ~a <Key>Tab: ManagerGadgetNextTabGroup()\n"
    "<Key>Return: VwTreeGridActivate()\n"
    "<Key>KP_Enter: VwTreeGridActivate()\n"
    "<KeyPress>: VwTreeGridKey()";

#define OFF(field) XtOffsetOf(VwTreeGridRec, grid.field)
// The default goes through a pointer cast because immediate defaults are carried in the address
// field itself. Size and type must match the field in VwTreeGridPart, since Xt writes by offset
// without checking.
#define RES(name, cls, type, size, field, deftype, def)                                                  \
  {                                                                                                      \
    const_cast<char*>(name), const_cast<char*>(cls), const_cast<char*>(type), size, OFF(field), deftype, \
        reinterpret_cast<XtPointer>(def)                                                                 \
  }
#define CB(name, field) RES(name, XmCCallback, XmRCallback, sizeof(XtCallbackList), field, XmRImmediate, 0)

// Row, column and cell resources that are not listed here have no field of their own; setValues
// and getValuesHook pick them out of the argument list.
XtResource resources[] = {
    RES(XmNrows, "Rows", XmRInt, sizeof(int), rows, XmRImmediate, 0),
    RES(XmNcolumns, "Columns", XmRInt, sizeof(int), columns, XmRImmediate, 1),
    RES(XmNvisibleRows, "VisibleRows", XmRInt, sizeof(int), visibleRows, XmRImmediate, 0),
    RES(XmNvisibleColumns, "VisibleColumns", XmRInt, sizeof(int), visibleColumns, XmRImmediate, 0),
    RES(XmNscrollRow, "ScrollRow", XmRInt, sizeof(int), scrollRow, XmRImmediate, 0),
    RES(XmNselectionPolicy, "SelectionPolicy", XmRUnsignedChar, sizeof(unsigned char), selectionPolicy,
        XmRImmediate, XmSELECT_BROWSE_ROW),
    RES(XmNlayoutFrozen, "LayoutFrozen", XmRBoolean, sizeof(Boolean), layoutFrozen, XmRImmediate, False),
    RES(XmNsimpleHeadings, "SimpleHeadings", XmRString, sizeof(String), simpleHeadings, XmRImmediate, 0),
    RES(XmNheadingRows, "HeadingRows", XmRInt, sizeof(int), headingRows, XmRImmediate, 0),
    RES(XmNlistSizePolicy, "ListSizePolicy", XmRUnsignedChar, sizeof(unsigned char), listSizePolicy,
        XmRImmediate, 0),
    RES(XmNuseTextWidget, "UseTextWidget", XmRBoolean, sizeof(Boolean), useTextWidget, XmRImmediate, True),
    RES(XmNautoSelect, "AutoSelect", XmRBoolean, sizeof(Boolean), autoSelect, XmRImmediate, True),
    RES(XmNvisualPolicy, "VisualPolicy", XmRUnsignedChar, sizeof(unsigned char), visualPolicy, XmRImmediate,
        0),
    RES(XmNscrollingPolicy, "ScrollingPolicy", XmRUnsignedChar, sizeof(unsigned char), scrollingPolicy,
        XmRImmediate, 0),
    RES(XmNresizePolicy, "ResizePolicy", XmRUnsignedChar, sizeof(unsigned char), resizePolicy, XmRImmediate,
        0),
    RES(XmNhorizontalScrollBar, "HorizontalScrollBar", XmRWidget, sizeof(Widget), hsb, XmRImmediate, 0),
    RES(XmNverticalScrollBar, "VerticalScrollBar", XmRWidget, sizeof(Widget), vsb, XmRImmediate, 0),
    CB(XmNselectCallback, selectCallback),
    CB(XmNdeselectCallback, deselectCallback),
    CB(XmNrowSelectionChangedCallback, rowSelectionChangedCallback),
    CB(XmNactivateCallback, activateCallback),
    CB(XmNexpandCallback, expandCallback),
    CB(XmNcollapseCallback, collapseCallback),
};

// The positions are fixed by Xt and Motif, so an entry can't be moved or left out. The class name
// is what resource files match. Motion is compressed, so a drag sees the latest position, and the
// constraint size is the manager's own because that class keeps data on the children.
VwTreeGridClassRec treeClassRec = {
    {
        // core
        reinterpret_cast<WidgetClass>(&xmManagerClassRec),  // superclass
        const_cast<char*>("XmLTree"),                       // class_name
        sizeof(VwTreeGridRec),                              // widget_size
        classInitialize,                                    // class_initialize
        nullptr,                                            // class_part_initialize
        False,                                              // class_inited
        initialize,                                         // initialize
        nullptr,                                            // initialize_hook
        XtInheritRealize,                                   // realize
        actions,                                            // actions
        XtNumber(actions),                                  // num_actions
        resources,                                          // resources
        XtNumber(resources),                                // num_resources
        NULLQUARK,                                          // xrm_class
        True,                                               // compress_motion
        XtExposeCompressMultiple,                           // compress_exposure
        True,                                               // compress_enterleave
        False,                                              // visible_interest
        destroy,                                            // destroy
        resize,                                             // resize
        expose,                                             // expose
        setValues,                                          // set_values
        nullptr,                                            // set_values_hook
        XtInheritSetValuesAlmost,                           // set_values_almost
        getValuesHook,                                      // get_values_hook
        nullptr,                                            // accept_focus
        XtVersion,                                          // version
        nullptr,                                            // callback_private
        translations,                                       // tm_table
        queryGeometry,                                      // query_geometry
        nullptr,                                            // display_accelerator
        &baseClassExt,                                      // extension
    },
    {
        // composite
        geometryManager,       // geometry_manager
        changeManaged,         // change_managed
        XtInheritInsertChild,  // insert_child
        XtInheritDeleteChild,  // delete_child
        nullptr,               // extension
    },
    {
        // constraint
        nullptr,                         // resources
        0,                               // num_resources
        sizeof(XmManagerConstraintRec),  // constraint_size
        nullptr,                         // initialize
        nullptr,                         // destroy
        nullptr,                         // set_values
        nullptr,                         // extension
    },
    {
        // manager
        keyTranslations,         // translations
        nullptr,                 // syn_resources
        0,                       // num_syn_resources
        nullptr,                 // syn_constraint_resources
        0,                       // num_syn_constraint_resources
        XmInheritParentProcess,  // parent_process
        nullptr,                 // extension
    },
    {
        nullptr,  // extension
    },
};

}  // namespace

WidgetClass xmlTreeWidgetClass = reinterpret_cast<WidgetClass>(&treeClassRec);

// ---- Public calls ----------------------------------------------------------------------

Widget XmLCreateTree(Widget parent, char* name, ArgList args, Cardinal argCount) {
  return XtCreateWidget(name, xmlTreeWidgetClass, parent, args, argCount);
}

// Copies the definitions into new rows and inserts them as a block before position, which is
// clamped so that a negative one means the front and a large one the end. No callbacks run.
void XmLTreeAddRows(Widget tree, XmLTreeRowDefinition* defs, int count, int position) {
  if (!isGrid(tree) || count <= 0 || !defs) return;
  State& s = st(tree);
  const int oldRowHeight = s.rowHeight;
  int n = rowCount(tree);
  position = std::max(0, std::min(position, n));
  std::vector<Row*> added(count);
  for (int i = 0; i < count; ++i) {
    const XmLTreeRowDefinition& d = defs[i];
    Row* r = new Row;
    r->level = std::max(0, d.level);
    r->expands = d.expands;
    r->isExpanded = d.isExpanded;
    setCellText(tree, r->cell0, d.string);
    r->cell0.pixmap = d.pixmap == None ? XmUNSPECIFIED_PIXMAP : d.pixmap;
    r->cell0.mask = d.pixmask == None ? XmUNSPECIFIED_PIXMAP : d.pixmask;
    r->cell0.background = s.defaults.background;
    r->cell0.hasBackground = s.defaults.hasBackground;
    r->cell0.foreground = s.defaults.foreground;
    r->cell0.hasForeground = s.defaults.hasForeground;
    notePixmap(tree, r->cell0.pixmap);
    added[i] = r;
  }
  s.rows.insert(s.rows.begin() + position, added.begin(), added.end());
  // Stored indexes move with their rows. Adding 3 rows at 2 turns a focus on 2 into 5, while a top
  // row of 2 stays, so that the new rows come into view there.
  auto shift = [&](int& row, bool atToo) {
    if (row >= 0 && (position < row || (atToo && position == row)) && row < n) row += count;
  };
  shift(s.topRow, false);
  shift(s.focusRow, true);
  shift(s.anchorRow, true);
  if (s.selectedFrom != INT_MAX && position <= s.selectedFrom) s.selectedFrom += count;
  // The remembered press is an index and might now name another row.
  s.lastPressRow = -1;
  structureChanged(tree);
  // Taller icons make taller rows: the asked-for rows still fit.
  if (s.rowHeight != oldRowHeight && part(tree).visibleRows > 0)
    XtMakeResizeRequest(tree, rec(tree)->core.width, static_cast<Dimension>(preferredHeight(tree)), nullptr,
                        nullptr);
}

// Frees the rows and drops them from the selection without running deselect callbacks. Row handles
// for them are invalid afterwards.
void XmLGridDeleteRows(Widget grid, unsigned char rowType, int position, int count) {
  if (!isGrid(grid) || rowType != XmCONTENT) return;
  State& s = st(grid);
  int n = rowCount(grid);
  if (position < 0 || position >= n || count <= 0) return;
  count = std::min(count, n - position);
  for (int i = position; i < position + count; ++i) {
    if (s.rows[i]->selected) --s.selectedCount;
    delete s.rows[i];
  }
  s.rows.erase(s.rows.begin() + position, s.rows.begin() + position + count);
  int left = n - count;
  // Deleting 3 rows at 2 moves index 7 to 4, while an index on a deleted row goes to 2, the row
  // that moved up. If the end was cut off it falls back to the new last row, and to -1 when none
  // is left.
  auto shift = [&](int& row) {
    if (row < position) return;
    if (row >= position + count)
      row -= count;
    else
      row = left == 0 ? -1 : std::min(position, left - 1);
  };
  shift(s.focusRow);
  shift(s.anchorRow);
  shift(s.topRow);
  if (s.topRow < 0) s.topRow = 0;
  // Keeps the bound at or below the first selected row: it moves with the rows when it lay behind
  // the gap, and drops to the gap when it lay within it.
  if (s.selectedCount == 0)
    s.selectedFrom = INT_MAX;
  else if (s.selectedFrom >= position + count)
    s.selectedFrom -= count;
  else if (s.selectedFrom >= position)
    s.selectedFrom = position;
  s.lastPressRow = -1;
  structureChanged(grid);
}

void XmLGridDeleteAllRows(Widget grid, unsigned char rowType) {
  if (!isGrid(grid)) return;
  XmLGridDeleteRows(grid, rowType, 0, rowCount(grid));
}

// The handle is the row record itself, so it follows its row when others are inserted or removed
// before it.
XmLGridRow XmLGridGetRow(Widget grid, unsigned char rowType, int row) {
  if (!isGrid(grid) || rowType != XmCONTENT || !validRow(grid, row)) return nullptr;
  return st(grid).rows[row];
}

XmLGridColumn XmLGridGetColumn(Widget grid, unsigned char columnType, int column) {
  if (!isGrid(grid) || columnType != XmCONTENT || column < 0 || column >= columnCount(grid)) return nullptr;
  return st(grid).columns[column].get();
}

// Adds to the selection under the multiple policy and replaces it under the single-row ones.
// Callbacks run only on request and carry a null event, which tells them apart from user input.
void XmLGridSelectRow(Widget grid, int row, Boolean notify) {
  if (!isGrid(grid) || !validRow(grid, row)) return;
  std::vector<Change> changes;
  selectByPolicy(grid, row, true, changes);
  if (changes.empty()) return;
  damageChanges(grid, changes);
  if (notify) notifyChanges(grid, changes, nullptr);
}

void XmLGridDeselectRow(Widget grid, int row, Boolean notify) {
  if (!isGrid(grid) || !validRow(grid, row)) return;
  std::vector<Change> changes;
  setSelected(grid, row, false, changes);
  if (changes.empty()) return;
  damageChanges(grid, changes);
  if (notify) notifyChanges(grid, changes, nullptr);
}

void XmLGridDeselectAllRows(Widget grid, Boolean notify) {
  if (!isGrid(grid)) return;
  std::vector<Change> changes;
  // No row is kept, so -1 is passed and the scan runs until the count reaches 0.
  deselectAllBut(grid, -1, changes);
  if (changes.empty()) return;
  damageChanges(grid, changes);
  if (notify) notifyChanges(grid, changes, nullptr);
}

void XmLGridSelectAllRows(Widget grid, Boolean notify) {
  if (!isGrid(grid) || part(grid).selectionPolicy != XmSELECT_MULTIPLE_ROW) return;
  std::vector<Change> changes;
  // Hidden rows are selected as well.
  for (int i = 0; i < rowCount(grid); ++i) setSelected(grid, i, true, changes);
  if (changes.empty()) return;
  damageChanges(grid, changes);
  if (notify) notifyChanges(grid, changes, nullptr);
}

Boolean XmLGridRowIsSelected(Widget grid, int row) {
  return isGrid(grid) && validRow(grid, row) && st(grid).rows[row]->selected;
}

int XmLGridGetSelectedRowCount(Widget grid) { return isGrid(grid) ? st(grid).selectedCount : 0; }

int XmLGridGetSelectedRows(Widget grid, int* rows, int count) {
  // The caller sizes the array from XmLGridGetSelectedRowCount, and a different count is refused
  // before anything is written.
  if (!isGrid(grid) || !rows || count != st(grid).selectedCount) return -1;
  State& s = st(grid);
  int k = 0;
  for (int i = s.selectedFrom; i < rowCount(grid) && k < count; ++i)
    if (s.rows[i]->selected) rows[k++] = i;
  // The first row found is the exact lower bound, so the next scan skips everything before it.
  if (count > 0) s.selectedFrom = rows[0];
  return 0;
}

// Also moves the anchor, so a following Shift click extends from this row. Neither the selection
// nor the scroll position changes.
int XmLGridSetFocus(Widget grid, int row, int column) {
  if (!isGrid(grid) || !validRow(grid, row) || column < 0 || column >= columnCount(grid)) return -1;
  setFocusRow(grid, row);
  st(grid).focusColumn = column;
  st(grid).anchorRow = row;
  return 0;
}

void XmLGridGetFocus(Widget grid, int* row, int* column, Boolean* focusIn) {
  bool ok = isGrid(grid);
  if (row) *row = ok ? st(grid).focusRow : -1;
  if (column) *column = ok && st(grid).focusRow >= 0 ? st(grid).focusColumn : -1;
  if (focusIn) *focusIn = ok && st(grid).hasFocus;
}

// A row partly in view counts as visible; one inside a collapsed branch doesn't.
Boolean XmLGridRowIsVisible(Widget grid, int row) {
  if (!isGrid(grid) || !validRow(grid, row)) return False;
  State& s = st(grid);
  layout(grid);
  const Row& r = *s.rows[row];
  if (!r.shown) return False;
  int top = s.viewY + (r.shownPos - s.topShown) * s.rowHeight;
  return top + s.rowHeight > s.viewY && top < s.viewY + s.viewH;
}

Boolean XmLGridColumnIsVisible(Widget grid, int column) {
  if (!isGrid(grid) || column < 0 || column >= columnCount(grid)) return False;
  State& s = st(grid);
  layout(grid);
  // As with rows, a single pixel within the view is enough.
  int x = columnX(grid, column);
  return x + s.columnWidth[column] > s.viewX && x < s.viewX + s.viewW;
}

int XmLGridXYToRowColumn(Widget grid, int x, int y, unsigned char* rowType, int* row,
                         unsigned char* columnType, int* column) {
  if (!isGrid(grid)) return -1;
  State& s = st(grid);
  int r, c;
  if (hitContent(grid, x, y, &r, &c)) {
    if (rowType) *rowType = XmCONTENT;
  } else if (s.headH > 0 && y >= s.headY && y < s.headY + s.headH && x >= s.viewX && x < s.viewX + s.viewW) {
    // The heading shares the column positions with the rows, so the same walk finds the column. It
    // has one line, reported as row 0.
    int cx = s.viewX - s.hOffset;
    for (c = 0; c < columnCount(grid) && x >= cx + s.columnWidth[c]; ++c) cx += s.columnWidth[c];
    if (c >= columnCount(grid)) return -1;
    r = 0;
    if (rowType) *rowType = XmHEADING;
  } else {
    return -1;
  }
  if (row) *row = r;
  if (columnType) *columnType = XmCONTENT;
  if (column) *column = c;
  return 0;
}

int XmLGridRowColumnToXY(Widget grid, unsigned char rowType, int row, unsigned char columnType, int column,
                         Boolean clipped, XRectangle* rect) {
  if (!isGrid(grid) || !rect || columnType != XmCONTENT || column < 0 || column >= columnCount(grid))
    return -1;
  State& s = st(grid);
  layout(grid);
  int y;
  if (rowType == XmCONTENT) {
    // A row hidden in a collapsed branch has no place on the window, so there is nothing to
    // report.
    if (!validRow(grid, row) || !s.rows[row]->shown) return -1;
    y = s.viewY + (s.rows[row]->shownPos - s.topShown) * s.rowHeight;
  } else if (rowType == XmHEADING && s.headH > 0 && row == 0) {
    y = s.headY;
  } else {
    return -1;
  }
  Clip cell{columnX(grid, column), y, columnX(grid, column) + s.columnWidth[column], y + s.rowHeight};
  // Clipped asks for the visible part and fails if there is none; otherwise the full cell is
  // given, even when it lies outside the view.
  if (clipped) {
    Clip area = rowType == XmHEADING ? Clip{s.viewX, s.headY, s.viewX + s.viewW, s.headY + s.headH}
                                     : Clip{s.viewX, s.viewY, s.viewX + s.viewW, s.viewY + s.viewH};
    cell = intersect(cell, area);
    if (cell.empty()) return -1;
  }
  rect->x = static_cast<short>(cell.x0);
  // Rows far down exceed what the rectangle can hold: 100000 rows of 16 pixels end at 1600000,
  // which is held at 32767 instead of wrapping round to a place in the window.
  rect->y = static_cast<short>(std::max(SHRT_MIN, std::min(cell.y0, static_cast<int>(SHRT_MAX))));
  rect->width = static_cast<unsigned short>(cell.x1 - cell.x0);
  rect->height = static_cast<unsigned short>(cell.y1 - cell.y0);
  return 0;
}

// Does the waiting redraw now, for callers that are about to keep the event loop from going idle.
// The queued one is cancelled so the work isn't done twice, and the flush sends the requests to
// the server at once.
void XmLGridRedrawNow(Widget grid) {
  if (!isGrid(grid)) return;
  State& s = st(grid);
  if (s.redrawProc) {
    XtRemoveWorkProc(s.redrawProc);
    s.redrawProc = 0;
  }
  if (!part(grid).layoutFrozen) drawAll(grid);
  XFlush(XtDisplay(grid));
}
