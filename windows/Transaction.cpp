#include "windows/Transaction.h"

#include <cstdio>

void Event::addDependent(Event& dependent) {
  dependents.insert(&dependent);
  dependent.prerequisites.insert(this);
}

void Event::postDependents(Transaction& t) {
  for (Event* d : dependents) t.post(d);
}

Transaction::~Transaction() { process(); }

Event* Transaction::_nextReady(EventSet& visited, Event* e) {
  if (!visited.insert(e).second) return nullptr;
  for (Event* p : e->prerequisites) {
    if (Event* r = _nextReady(visited, p)) return r;
  }
  return pending.count(e) ? e : nullptr;
}

bool Transaction::_select(Event& e) {
  for (;;) {
    EventSet visited;
    Event* r = _nextReady(visited, &e);
    // Nothing pending on e's side: there is nothing to handle or to name.
    if (!r) return true;
    if (trace) fprintf(stderr, "Handling event %s\n", r->name());
    if (r == &e) return true;
    pending.erase(r);
    r->handle(*this);
  }
}

void Transaction::_handle(Event& e) {
  _select(e);
  pending.erase(&e);
  e.handle(*this);
}

void Transaction::process() {
  if (pending.empty()) return;
  if (trace) fputs("Processing transaction\n", stderr);
  while (!pending.empty()) _handle(**pending.begin());
  if (trace) fputs("Transaction complete.\n", stderr);
}
