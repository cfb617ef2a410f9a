#pragma once
// The kit's tree grid: a Motif manager widget that shows rows of cells with
// an outline column (levels, expand controls, pixmaps, texts), selects rows
// and tells its owner through callbacks. Its calls, resources and callbacks
// carry the names under which the tree list addresses a grid; everything here
// is declared and built by this kit.
//
// The widget draws in its own window (the scroll bars are its children), so
// event handlers added on it and drawing on XtWindow(tree) use the same
// coordinates as XmLGridXYToRowColumn and XmLGridRowColumnToXY. Only the rows
// inside the view are drawn. Selection, focus and cell-colour changes draw
// their own rows at once; changes of rows, texts, expansion and scrolling
// draw the whole view once at the next idle turn (an Xt work procedure).
//
// Rows: content rows are numbered from 0 and include hidden ones. A row is
// hidden when one of its ancestors (the nearest earlier row of a smaller
// level, and so on up) has "rowExpands" True and "rowIsExpanded" False;
// hidden rows keep their cells and their selection.
#include <Xm/Xm.h>

// ---- Row and column types, policies, border types, reasons ----------------

enum {
  XmHEADING = 0,    // heading rows ("headingRows", "simpleHeadings")
  XmCONTENT = 1,    // the content rows
  XmFOOTER = 2,     // accepted as a type; the grid has no footer rows
  XmALL_TYPES = 3,  // "rowType" 3: a cell setting applies to every row
};

// "selectionPolicy" values.
enum {
  XmSELECT_NONE = 1,          // clicks select nothing
  XmSELECT_SINGLE_ROW = 2,    // at most one row; Control-click on it clears it
  XmSELECT_BROWSE_ROW = 3,    // one row, following the pointer while button 1 is held
  XmSELECT_MULTIPLE_ROW = 4,  // click: only that row; Control-click toggles; Shift-click a range
};

// Cell border types ("cellLeftBorderType" ...).
enum {
  XmBORDER_NONE = 0,
  XmBORDER_LINE = 1,  // default: a one-pixel line in the cell's border colour
};

// Callback reasons (XmLGridCallbackStruct::reason).
enum {
  XmCR_SELECT_ROW = 940,             // "selectCallback"
  XmCR_DESELECT_ROW = 941,           // "deselectCallback"
  XmCR_ROW_SELECTION_CHANGED = 942,  // "rowSelectionChangedCallback"
  // "activateCallback" (double click, Return) has Motif's XmCR_ACTIVATE.
  XmCR_COLLAPSE_ROW = 950,  // "collapseCallback"
  XmCR_EXPAND_ROW = 951,    // "expandCallback"
};

// ---- Resource names ---------------------------------------------------------
// Widget resources (XtSetValues / XtGetValues on the tree):
//   "rows"            int, get only: number of content rows (hidden ones included)
//   "columns"         int [1]: number of columns (column 0 is the outline column)
//   "visibleRows"     int [0]: rows the preferred height shows; get: the setting, or
//                     when 0 the whole rows that fit in the view now
//   "visibleColumns"  int [0]: accepted; the preferred width follows the column widths
//   "scrollRow"       int: content row at the top of the view; set: that row, or
//                     when hidden its collapsed ancestor, clamped so the view stays full
//   "selectionPolicy" unsigned char [XmSELECT_BROWSE_ROW]
//   "layoutFrozen"    Boolean [False]: no redraw and no scroll-bar update while True;
//                     thawing redraws once
//   "simpleHeadings"  String: heading texts of the columns, separated by '|'
//   "headingRows"     int [0]: 0 or 1 heading row (drawn above the rows, not scrolled)
//   "listSizePolicy"  unsigned char [0]: kept; the grid's size is its parent's choice
//   "horizontalScrollBar", "verticalScrollBar"  Widget, get only
//   "selectCallback", "deselectCallback", "rowSelectionChangedCallback",
//   "activateCallback", "expandCallback", "collapseCallback"  XtCallbackList
//   Also accepted and ignored: "useTextWidget", "autoSelect", "visualPolicy",
//   "scrollingPolicy", "resizePolicy". Manager resources (shadowThickness,
//   foreground, background, ...) work as usual.
//
// Cell resources: which cell is named in the same XtSetValues/XtGetValues call
// by "row" (int, content row) and "column" (int), or by "rowPtr"/"columnPtr"
// (XmLGridRow/XmLGridColumn from XmLGridGetRow/XmLGridGetColumn). In a get
// call these four are inputs: pass the value itself, not an address, and put
// them before the cell resources. "rowType"/"columnType" (unsigned char
// [XmCONTENT]) choose the type. A cell setting without a row applies to every
// row (colours also to rows added later); without a column, to every column.
//   "cellString"        XmString: the grid keeps a copy; get returns a new
//                       XmString the caller frees with XmStringFree (NULL: none)
//   "cellPixmap"        Pixmap [XmUNSPECIFIED_PIXMAP]: drawn before the text
//   "cellPixmapMask"    Pixmap [XmUNSPECIFIED_PIXMAP]: its clip mask
//   "cellBackground"    Pixel: the cell's background; selected rows are drawn
//                       in reverse (the grid's foreground behind its background)
//   "cellForeground"    Pixel: the cell's text colour
//   "cellLeftBorderType", "cellRightBorderType", "cellTopBorderType",
//   "cellBottomBorderType"  unsigned char [XmBORDER_LINE]: one setting for the
//                       whole grid, whatever the row or column
//   Row resources (column ignored):
//   "rowExpands"        Boolean: the row has an expand control
//   "rowIsExpanded"     Boolean: its descendants are shown; a set does not call
//                       the expand or collapse callbacks
//   "rowLevel"          int, get only: the row's level
//   "rowSelected"       Boolean, get only
#ifndef XmNcellString
#define XmNcellString "cellString"
#endif
#ifndef XmNcellPixmap
#define XmNcellPixmap "cellPixmap"
#endif
#ifndef XmNcellPixmapMask
#define XmNcellPixmapMask "cellPixmapMask"
#endif
#ifndef XmNcellBackground
#define XmNcellBackground "cellBackground"
#endif
#ifndef XmNcellForeground
#define XmNcellForeground "cellForeground"
#endif
#ifndef XmNcellLeftBorderType
#define XmNcellLeftBorderType "cellLeftBorderType"
#endif
#ifndef XmNcellRightBorderType
#define XmNcellRightBorderType "cellRightBorderType"
#endif
#ifndef XmNcellTopBorderType
#define XmNcellTopBorderType "cellTopBorderType"
#endif
#ifndef XmNcellBottomBorderType
#define XmNcellBottomBorderType "cellBottomBorderType"
#endif
#ifndef XmNrowExpands
#define XmNrowExpands "rowExpands"
#endif
#ifndef XmNrowIsExpanded
#define XmNrowIsExpanded "rowIsExpanded"
#endif
#ifndef XmNrowLevel
#define XmNrowLevel "rowLevel"
#endif
#ifndef XmNrowSelected
#define XmNrowSelected "rowSelected"
#endif
#ifndef XmNrow
#define XmNrow "row"
#endif
#ifndef XmNcolumn
#define XmNcolumn "column"
#endif
#ifndef XmNrowPtr
#define XmNrowPtr "rowPtr"
#endif
#ifndef XmNcolumnPtr
#define XmNcolumnPtr "columnPtr"
#endif
#ifndef XmNrowType
#define XmNrowType "rowType"
#endif
#ifndef XmNcolumnType
#define XmNcolumnType "columnType"
#endif
#ifndef XmNscrollRow
#define XmNscrollRow "scrollRow"
#endif
#ifndef XmNvisibleRows
#define XmNvisibleRows "visibleRows"
#endif
#ifndef XmNvisibleColumns
#define XmNvisibleColumns "visibleColumns"
#endif
#ifndef XmNlayoutFrozen
#define XmNlayoutFrozen "layoutFrozen"
#endif
#ifndef XmNsimpleHeadings
#define XmNsimpleHeadings "simpleHeadings"
#endif
#ifndef XmNheadingRows
#define XmNheadingRows "headingRows"
#endif
#ifndef XmNlistSizePolicy
#define XmNlistSizePolicy "listSizePolicy"
#endif
#ifndef XmNuseTextWidget
#define XmNuseTextWidget "useTextWidget"
#endif
#ifndef XmNautoSelect
#define XmNautoSelect "autoSelect"
#endif
#ifndef XmNrowSelectionChangedCallback
#define XmNrowSelectionChangedCallback "rowSelectionChangedCallback"
#endif
#ifndef XmNselectCallback
#define XmNselectCallback "selectCallback"
#endif
#ifndef XmNdeselectCallback
#define XmNdeselectCallback "deselectCallback"
#endif
#ifndef XmNexpandCallback
#define XmNexpandCallback "expandCallback"
#endif
#ifndef XmNcollapseCallback
#define XmNcollapseCallback "collapseCallback"
#endif
// Motif's own headers define "rows", "columns", "selectionPolicy",
// "activateCallback", "horizontalScrollBar", "verticalScrollBar",
// "scrollingPolicy", "visualPolicy" and "resizePolicy" (XmNrows, ...).

// ---- Types ------------------------------------------------------------------

extern WidgetClass xmlTreeWidgetClass;

// Opaque handles of a content row and a column, valid while they exist.
typedef struct VwTreeGridRowRec* XmLGridRow;
typedef struct VwTreeGridColumnRec* XmLGridColumn;

// One row to add with XmLTreeAddRows. The grid copies string; the caller
// keeps and frees its own.
typedef struct {
  int level;           // 0 and up; a row deeper than the row before it is its child
  Boolean expands;     // draw an expand control
  Boolean isExpanded;  // its descendants are shown
  Pixmap pixmap;       // XmUNSPECIFIED_PIXMAP (2) or None: no icon
  Pixmap pixmask;      // clip mask of pixmap, or XmUNSPECIFIED_PIXMAP / None
  XmString string;     // text of column 0; NULL: empty
} XmLTreeRowDefinition;

// Data of every callback. row and column are content rows/columns; -1 when
// the callback concerns no single row. event is the triggering X event, NULL
// for a call by program (XmLGridSelectRow ... with notify True).
typedef struct {
  int reason;
  XEvent* event;
  unsigned char rowType;
  int row;
  unsigned char columnType;
  int column;
} XmLGridCallbackStruct;

// Callbacks, as the grid calls them:
// - "selectCallback"/"deselectCallback": once for each row whose selection a
//   click, a key or a call with notify True changed, deselections first; then
//   "rowSelectionChangedCallback" once (row = the last row changed) when any
//   changed. Nothing is called when nothing changed, or with notify False.
// - "expandCallback"/"collapseCallback": button 1 pressed on a row's expand
//   control; the row's "rowIsExpanded" is already changed; event is that
//   ButtonPress (with its state, e.g. ControlMask).
// - "activateCallback": double click of button 1 on a row (event the second
//   press) or Return/osfActivate (event the KeyPress) on the focus row.

// ---- Calls --------------------------------------------------------------------

Widget XmLCreateTree(Widget parent, char* name, ArgList args, Cardinal argCount);

// Inserts count rows before content row position (clamped to 0..rows; rows
// appends). One redraw follows, however many rows.
void XmLTreeAddRows(Widget tree, XmLTreeRowDefinition* rows, int count, int position);

// Deletes count content rows from position (clamped to the rows there). Only
// XmCONTENT rows can be deleted; other types are ignored. The focus row and
// the scroll position move with the rows that remain.
void XmLGridDeleteRows(Widget grid, unsigned char rowType, int position, int count);
void XmLGridDeleteAllRows(Widget grid, unsigned char rowType);

// Row and column handles for "rowPtr"/"columnPtr"; NULL when out of range.
XmLGridRow XmLGridGetRow(Widget grid, unsigned char rowType, int row);
XmLGridColumn XmLGridGetColumn(Widget grid, unsigned char columnType, int column);

// Selection of content rows. Selecting under the single and browse policies
// deselects the other rows first; under XmSELECT_NONE nothing is selected.
// notify True calls the callbacks above; rows out of range are ignored.
void XmLGridSelectRow(Widget grid, int row, Boolean notify);
void XmLGridDeselectRow(Widget grid, int row, Boolean notify);
void XmLGridDeselectAllRows(Widget grid, Boolean notify);
void XmLGridSelectAllRows(Widget grid, Boolean notify);  // multiple policy only
Boolean XmLGridRowIsSelected(Widget grid, int row);
int XmLGridGetSelectedRowCount(Widget grid);
// Fills rows with the selected rows in ascending order; 0, or -1 (nothing
// written) when count differs from the selected-row count.
int XmLGridGetSelectedRows(Widget grid, int* rows, int count);

// The focus cell (drawn with a dashed frame while the grid has the keyboard
// focus). 0, or -1 when the row or column does not exist.
int XmLGridSetFocus(Widget grid, int row, int column);
// row and column -1 when there is none; focusIn: the grid has the keyboard focus.
void XmLGridGetFocus(Widget grid, int* row, int* column, Boolean* focusIn);

// True when the content row is shown (no collapsed ancestor) and at least
// partly inside the view.
Boolean XmLGridRowIsVisible(Widget grid, int row);
Boolean XmLGridColumnIsVisible(Widget grid, int column);

// The cell under a point of the grid's window: 0, or -1 when the point is on
// no cell (below the last row, on a scroll bar, on the shadow).
int XmLGridXYToRowColumn(Widget grid, int x, int y, unsigned char* rowType, int* row,
                         unsigned char* columnType, int* column);
// The rectangle of a cell in the grid's window: 0, or -1 when the cell does
// not exist or is hidden; clipped True also gives -1 for a cell outside the
// view and clips the rectangle to the view. Unclipped, a cell scrolled out of
// the view has a rectangle outside the window.
int XmLGridRowColumnToXY(Widget grid, unsigned char rowType, int row, unsigned char columnType, int column,
                         Boolean clipped, XRectangle* rect);

// Redraws the rows in view now (not waiting for the idle turn).
void XmLGridRedrawNow(Widget grid);
