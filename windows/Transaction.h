#pragma once
// Events and the transaction that handles them: every change of the working
// model that others must follow is an event, linked once by its owner into a
// graph of prerequisites (handled first when both are pending) and dependents
// (posted when a change event is handled). A transaction collects the events
// of one user action and handles each after its pending prerequisites.
#include <functional>
#include <set>

class Event;
class Transaction;

// Sets of events ordered by address, so that the order between unrelated
// events is fixed for the life of their owner.
using EventSet = std::set<Event*, std::less<Event*>>;

class Event {
 public:
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  virtual ~Event() = default;

  virtual void handle(Transaction& t) = 0;
  virtual const char* name() const = 0;

  // Wires the edge from this event to `dependent` on both sides: the
  // dependent waits for this one and is posted when this one changes.
  void addDependent(Event& dependent);

  // Posts every dependent on t, lowest address first.
  void postDependents(Transaction& t);

  EventSet prerequisites;
  EventSet dependents;
};

// A change event: handling it only posts its dependents.
class StandardEvent : public Event {
 public:
  explicit StandardEvent(const char* name) : _name(name) {}
  void handle(Transaction& t) override { postDependents(t); }
  const char* name() const override { return _name; }

 private:
  const char* _name;
};

class Transaction {
 public:
  Transaction() = default;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // Handles whatever is still pending.
  ~Transaction();

  void post(Event& e) { pending.insert(&e); }
  void post(Event* e) { pending.insert(e); }
  void cancel(Event& e) { pending.erase(&e); }

  // Handles, one at a time, the pending events that e waits for; e itself
  // stays pending. Stops also when nothing pending is found. Always true.
  bool _select(Event& e);
  // Handles e now, after what it waits for.
  void _handle(Event& e);
  // Handles every pending event, lowest address first.
  void process();

  // The first pending event in a depth-first, post-order walk of e's
  // prerequisites, or null; each event is examined once per search.
  Event* _nextReady(EventSet& visited, Event* e);

  bool isPending(const Event& e) const { return pending.count(const_cast<Event*>(&e)) != 0; }
  void setTrace(bool on) { trace = on; }

  EventSet pending;
  bool trace = false;
};
