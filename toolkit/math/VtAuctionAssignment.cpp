/*
 * Rows bid in turn for their cheapest column at current prices, raising its price and evicting any
 * holder, which must then bid again. Prices only rise, and a row that finds nothing worth taking
 * drops out, so the rounds come to an end. The working arrays are members that each solve resets,
 * so one solver cannot run two solves at once.
 */
#include "toolkit/math/VtAuctionAssignment.h"

#include <cmath>

VtAuctionAssignment::VtAuctionAssignment(int rowCount, int columnCount)
    : rows(rowCount > 0 ? rowCount : 0), columns(columnCount > 0 ? columnCount : 0) {
  columnOwner.setCount(columns);
  columnPrice.setCount(columns);
  rowDone.setCount(rows);
  rowValue.setCount(rows);
}

float VtAuctionAssignment::solve(VtDArray<int>& assignment, const VtArray<VtDArray<float>>& costs,
                                 const VtArray<VtDArray<int>>& candidates) {
  return solveColumns(assignment, costs, candidates, columns);
}

float VtAuctionAssignment::solveColumns(VtDArray<int>& assignment, const VtArray<VtDArray<float>>& costs,
                                        const VtArray<VtDArray<int>>& candidates, int columnCount) {
  bids_ = 0;
  if (columnCount < 0) columnCount = 0;
  if (columnOwner.count() < columnCount) columnOwner.setCount(columnCount);
  if (columnPrice.count() < columnCount) columnPrice.setCount(columnCount);
  if (assignment.count() < rows) assignment.setCount(rows);
  for (int r = 0; r < rows; ++r) {
    assignment[r] = -1;
    rowValue[r] = 0.0f;
    rowDone[r] = 0;
  }
  for (int c = 0; c < columnCount; ++c) {
    columnOwner[c] = -1;
    columnPrice[c] = 0.0f;
  }
  if (rows == 0) return 0.0f;
  const float eps = 0.01f / float(rows);

  int unbid = rows;
  while (unbid > 0) {
    for (int r = 0; r < rows; ++r) {
      if (rowDone[r]) continue;
      ++bids_;
      // Marked before the bid is judged, so a row with no list or no useful candidate retires
      // unassigned.
      rowDone[r] = 1;
      --unbid;
      if (r >= candidates.count() || r >= costs.count()) continue;
      const VtDArray<int>& cand = candidates[r];
      const VtDArray<float>& cost = costs[r];
      const int n = cand.count() < cost.count() ? cand.count() : cost.count();
      // Both start at 0, the worth of staying free. Values -5 and -3 give best -5 and second -3;
      // -5 alone leaves second at 0.
      float best = 0.0f, second = 0.0f;
      int bestAt = -1;
      for (int i = 0; i < n; ++i) {
        const int c = cand[i];
        if (c < 0) break;
        if (c >= columnCount) continue;
        const float v = cost[i] + columnPrice[c];
        if (v < best) {
          second = best;
          best = v;
          bestAt = i;
        } else if (v < second) {
          second = v;
        }
      }
      if (bestAt < 0) continue;  // nothing worth more than staying free
      const int c = cand[bestAt];
      const int owner = columnOwner[c];
      if (owner >= 0) {
        // A free column is taken at any negative value; a held one needs a gain of at least eps,
        // otherwise this row stays retired.
        if (best > -eps) continue;  // not worth outbidding the holder
        // The holder loses the column and must bid again.
        rowValue[owner] = 0.0f;
        assignment[owner] = -1;
        if (rowDone[owner]) {
          rowDone[owner] = 0;
          ++unbid;
        }
      }
      rowValue[r] = cost[bestAt];
      assignment[r] = c;
      columnOwner[c] = r;
      // Where the price is large the rise (as small as eps) can be lost
      // to rounding; rows tied on the column would then trade it for ever.
      const float price = columnPrice[c];
      // The rise is the margin over the next choice plus eps: best -5 and second -3 at price 0
      // give 2 + eps.
      float raised = price + ((second - best) + eps);
      if (!(raised > price)) raised = std::nextafter(price, INFINITY);
      columnPrice[c] = raised;
    }
  }
  // Sums the candidates' own costs, without prices.
  float total = 0.0f;
  for (int r = 0; r < rows; ++r) total += rowValue[r];
  return total;
}
