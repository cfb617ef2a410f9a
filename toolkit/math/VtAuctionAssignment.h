#pragma once
// A sparse assignment solved by the auction method: each row (a bidder)
// takes at most one column (an object) from its own candidate list, each
// column goes to at most one row, a row left unassigned costs 0, and the
// total cost is made least. Only candidates of negative cost are worth
// taking. The result is optimal within rows · eps, eps = 0.01 / rows.
#include "toolkit/VtArray.h"

class VtAuctionAssignment {
 public:
  VtAuctionAssignment(int rows, int columns);

  // solveColumns over the solver's own column count.
  float solve(VtDArray<int>& assignment, const VtArray<VtDArray<float>>& costs,
              const VtArray<VtDArray<int>>& candidates);
  // Fills one column index (or -1) per row and returns the total cost.
  // candidates[r] lists row r's columns, ended by a negative entry (or the
  // end of the list); costs[r] is parallel to it. Candidates outside
  // 0 .. columns - 1 are passed over, and a row without lists has none.
  float solveColumns(VtDArray<int>& assignment, const VtArray<VtDArray<float>>& costs,
                     const VtArray<VtDArray<int>>& candidates, int columns);

  int rows;
  int columns;
  VtDArray<int> columnOwner;  // holding row, -1 for none
  VtDArray<int> rowDone;      // 1 once the row holds its result, 0 while it must bid
  VtDArray<float> rowValue;   // cost of the held column, 0 for none
  VtDArray<float> columnPrice;

  // Bids made by the last solve.
  long bids() const { return bids_; }

 private:
  long bids_ = 0;
};
