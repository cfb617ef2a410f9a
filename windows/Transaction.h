#pragma once
// Events and the transaction that handles them: every change of the working
// model that others must follow is an event, linked once by its owner into a
// graph of prerequisites (handled first when both are pending) and dependents
// (posted when a change event is handled). A transaction collects the events
// of one user action and handles each after its pending prerequisites.
#include <functional>
#include <set>
#include <vector>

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
  // Takes both sides of its edges with it, so that no event that outlives
  // it keeps its address in a set that a later search walks.
  virtual ~Event();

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

  void post(Event& e) { post(&e); }
  void post(Event* e) {
    if (pending.insert(e).second && marks_.used) dirty(e);
  }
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
  // _select finds the same event without walking again from the start.
  Event* _nextReady(EventSet& visited, Event* e);

  bool isPending(const Event& e) const { return pending.count(const_cast<Event*>(&e)) != 0; }
  void setTrace(bool on) { trace = on; }

  EventSet pending;
  bool trace = false;

 private:
  // What the searches of this transaction have learnt about an event. A
  // clean event has nothing pending among itself and everything it waits
  // for, transitively; every prerequisite of a clean event is clean, so
  // a post that spoils one spoils its dependents with it. The graph is
  // fixed while a transaction searches it, as its owner wires it once.
  struct Mark {
    unsigned walk = 0;  // the search that last entered the event
    bool clean = false;
  };
  // Marks by event, open addressing: a transaction touches a few hundred
  // events at most, and a node allocation per event would cost more than
  // the search.
  struct Marks {
    struct Slot {
      Event* event = nullptr;
      Mark mark;
    };
    std::vector<Slot> slots;
    size_t used = 0;
    // Null when the event has none yet.
    Mark* find(const Event* e);
    // Adds a mark when the event has none; *moved tells that the marks
    // moved to a larger table.
    Mark& at(Event* e, bool* moved);
  };
  struct Frame {
    Event* event;
    Mark* mark;
    EventSet::const_iterator next;  // the prerequisite to enter next
    bool clean;                     // every prerequisite so far is clean
  };
  // One search of _select, which goes on from where it found its last
  // event as long as nothing it passed over can have changed.
  struct Walk {
    std::vector<Frame> stack;
    unsigned number = 0;
    bool cycle = false;  // met an event it had entered: walk afresh
  };
  // _select's loop; the mark of e when it ends at e with everything e waits
  // for clean, else null.
  Mark* search(Event& e);
  void start(Walk& w, Event* e);
  void enter(Walk& w, Event* e);
  Event* resume(Walk& w);
  void dirty(Event* e);

  Marks marks_;
  std::vector<Frame> spareStack_;  // kept from one search for the next
  unsigned walks_ = 0;
  unsigned long dirtied_ = 0;
};
