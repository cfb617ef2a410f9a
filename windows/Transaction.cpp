#include "windows/Transaction.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

Event::~Event() {
  for (Event* d : dependents) d->prerequisites.erase(this);
  for (Event* p : prerequisites) p->dependents.erase(this);
}

void Event::addDependent(Event& dependent) {
  dependents.insert(&dependent);
  dependent.prerequisites.insert(this);
}

void Event::postDependents(Transaction& t) {
  for (Event* d : dependents) t.post(d);
}

Transaction::~Transaction() { process(); }

namespace {
size_t slotOf(const Event* e, size_t mask) {
  return size_t((uintptr_t(e) >> 4) * 0x9E3779B97F4A7C15ull) & mask;
}
}  // namespace

Transaction::Mark* Transaction::Marks::find(const Event* e) {
  if (slots.empty()) return nullptr;
  const size_t mask = slots.size() - 1;
  for (size_t i = slotOf(e, mask);; i = (i + 1) & mask) {
    if (slots[i].event == e) return &slots[i].mark;
    if (!slots[i].event) return nullptr;
  }
}

Transaction::Mark& Transaction::Marks::at(Event* e, bool* moved) {
  if (Mark* m = find(e)) return *m;
  if (2 * (used + 1) > slots.size()) {
    std::vector<Slot> old(std::max<size_t>(64, 2 * slots.size()));
    old.swap(slots);
    used = 0;
    bool ignored = false;
    for (const Slot& s : old)
      if (s.event) at(s.event, &ignored) = s.mark;
    *moved = true;
  }
  const size_t mask = slots.size() - 1;
  size_t i = slotOf(e, mask);
  while (slots[i].event) i = (i + 1) & mask;
  slots[i].event = e;
  ++used;
  return slots[i].mark;
}

Event* Transaction::_nextReady(EventSet& visited, Event* e) {
  if (!visited.insert(e).second) return nullptr;
  for (Event* p : e->prerequisites) {
    if (Event* r = _nextReady(visited, p)) return r;
  }
  return pending.count(e) ? e : nullptr;
}

void Transaction::start(Walk& w, Event* e) {
  w.stack.clear();
  w.number = ++walks_;
  w.cycle = false;
  enter(w, e);
}

// A clean event is passed over: the search would find nothing there.
void Transaction::enter(Walk& w, Event* e) {
  bool moved = false;
  Mark& m = marks_.at(e, &moved);
  if (moved)
    for (Frame& f : w.stack) f.mark = marks_.find(f.event);
  if (m.clean) return;
  if (m.walk == w.number) {
    w.cycle = true;
    if (!w.stack.empty()) w.stack.back().clean = false;
    return;
  }
  m.walk = w.number;
  w.stack.push_back(Frame{e, &m, e->prerequisites.begin(), true});
}

// The walk of _nextReady, kept on a stack so that it can go on: the first
// pending event at the end of its prerequisites, which stays on top.
Event* Transaction::resume(Walk& w) {
  while (!w.stack.empty()) {
    Frame& f = w.stack.back();
    if (f.next != f.event->prerequisites.end()) {
      Event* p = *f.next++;
      enter(w, p);
      continue;
    }
    if (pending.count(f.event)) return f.event;
    const Frame done = f;
    w.stack.pop_back();
    if (done.clean)
      done.mark->clean = true;
    else if (!w.stack.empty())
      w.stack.back().clean = false;
  }
  return nullptr;
}

void Transaction::dirty(Event* e) {
  Mark* m = marks_.find(e);
  if (!m || !m->clean) return;
  ++dirtied_;
  m->clean = false;
  std::vector<Event*> todo{e};
  while (!todo.empty()) {
    Event* x = todo.back();
    todo.pop_back();
    for (Event* d : x->dependents) {
      Mark* dm = marks_.find(d);
      if (dm && dm->clean) {
        dm->clean = false;
        todo.push_back(d);
      }
    }
  }
}

// A search afresh from e after every handler, as _nextReady makes it, walks
// e's prerequisites again each time. The walk goes on where it stopped
// instead, which finds the same event as long as everything it passed over
// is still clean: the handler spoilt no clean event, searched nothing
// itself, and the walk met no cycle.
bool Transaction::_select(Event& e) {
  search(e);
  return true;
}

Transaction::Mark* Transaction::search(Event& e) {
  Walk w;
  w.stack.swap(spareStack_);
  start(w, &e);
  Mark* ready = nullptr;
  for (;;) {
    Event* r = resume(w);
    // Nothing pending on e's side: there is nothing to handle or to name.
    if (r && trace) fprintf(stderr, "Handling event %s\n", r->name());
    if (!r || r == &e) {
      if (r && w.stack.back().clean) ready = w.stack.back().mark;
      w.stack.swap(spareStack_);
      return ready;
    }
    const unsigned long dirtied = dirtied_;
    const unsigned walks = walks_;
    pending.erase(r);
    r->handle(*this);
    if (w.cycle || dirtied_ != dirtied || walks_ != walks) start(w, &e);
  }
}

// Once e is out of the pending set with nothing pending behind it, it is
// clean before its handler posts anything, so that what the handler posts
// spoils it as it should and later searches pass over it.
void Transaction::_handle(Event& e) {
  Mark* ready = search(e);
  pending.erase(&e);
  if (ready) ready->clean = true;
  e.handle(*this);
}

void Transaction::process() {
  if (pending.empty()) return;
  if (trace) fputs("Processing transaction\n", stderr);
  while (!pending.empty()) _handle(**pending.begin());
  if (trace) fputs("Transaction complete.\n", stderr);
}
