/*
 * Checks the order in which a transaction handles posted events. Events form a graph of
 * prerequisites and dependents; posting puts an event in the pending set, and handling one first
 * runs the pending events found among its prerequisites, near or far. Small graphs with a log of
 * names pin down single rules, and random graphs compare the transaction with a plain reference
 * loop. What is still pending runs when the transaction is destroyed, so a test closes the
 * transaction's scope before it reads the final log, and the events have to outlive the
 * transaction.
 */
#include "windows/Transaction.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Logs its name when handled, then does its extra work (if any) and, like a
// change event, posts its dependents unless told to stay quiet.
class RecordingEvent : public Event {
 public:
  RecordingEvent(const char* name, Log& log) : _name(name), _log(log) {}
  // The name is logged before action runs, so events handled from inside action appear after their
  // caller in the log.
  void handle(Transaction& t) override {
    _log.push_back(_name);
    if (action) action(t);
    if (postsDependents) postDependents(t);
  }
  const char* name() const override { return _name; }

  std::function<void(Transaction&)> action;
  bool postsDependents = true;

 private:
  const char* _name;
  Log& _log;
};

// Members in declaration order have ascending addresses: a < b < c < d.
struct Graph {
  // Declared before the events, which hold references to it, and so destroyed after them.
  Log log;
  RecordingEvent a{"A", log};
  RecordingEvent b{"B", log};
  RecordingEvent c{"C", log};
  RecordingEvent d{"D", log};
};

TEST(Transaction, MembersOfOneObjectAreInAddressOrder) {
  Graph g;
  ASSERT_LT(&g.a, &g.b);
  ASSERT_LT(&g.b, &g.c);
  ASSERT_LT(&g.c, &g.d);
}

TEST(Transaction, AddDependentWiresBothSides) {
  Graph g;
  g.a.addDependent(g.b);
  EXPECT_EQ(g.a.dependents, EventSet{&g.b});
  EXPECT_EQ(g.b.prerequisites, EventSet{&g.a});
  EXPECT_TRUE(g.a.prerequisites.empty());
  EXPECT_TRUE(g.b.dependents.empty());
}

TEST(Transaction, WorkedExampleHandlesTheChainBeforeTheEventAndItsDependentsAfter) {
  Graph g;  // a = X, b = Y, c = Z, d waits for Z
  g.a.addDependent(g.b);
  g.b.addDependent(g.c);
  g.c.addDependent(g.d);
  {
    Transaction t;
    t.post(g.a);
    // The search from c passes through b, which is not pending, and finds a. Handling a posts b,
    // and handling b posts c, so C comes third. Handling c posts d, which waits until the scope
    // closes.
    t._handle(g.c);
    EXPECT_EQ(g.log, (Log{"A", "B", "C"}));
    EXPECT_EQ(t.pending, EventSet{&g.d});
  }
  EXPECT_EQ(g.log, (Log{"A", "B", "C", "D"}));
}

TEST(Transaction, StandardEventPostsItsDependentsOnly) {
  Log log;
  StandardEvent changed("Changed");
  RecordingEvent first("First", log), second("Second", log);
  changed.addDependent(first);
  changed.addDependent(second);
  EXPECT_STREQ(changed.name(), "Changed");
  Transaction t;
  // Called directly instead of being posted, so the pending set holds the two dependents and
  // nothing else.
  changed.handle(t);
  EXPECT_EQ(t.pending, (EventSet{&first, &second}));
  t.process();
  // Only the count is checked: first and second are separate locals, and the language does not say
  // which has the lower address.
  EXPECT_EQ(log.size(), 2u);
}

// An event of a shorter life than the graph it is hooked into (a window's
// follower, a window of a test whose counter lives on): whichever goes
// first, the other keeps no edge to it, and later transactions handle the
// survivors alone.
TEST(Transaction, AnEventThatGoesTakesItsEdgesWithIt) {
  Graph g;
  {
    Log shortLog;
    RecordingEvent between("Between", shortLog);
    g.a.addDependent(between);
    between.addDependent(g.b);
  }
  EXPECT_TRUE(g.a.dependents.empty());
  EXPECT_TRUE(g.b.prerequisites.empty());
  {
    // With between gone no path joins a and b, so they run by address although b was posted first.
    // An edge left in a would make its handler post an event that no longer exists.
    Transaction t;
    t.post(g.b);
    t.post(g.a);
  }
  EXPECT_EQ(g.log, (Log{"A", "B"}));

  Log log;
  RecordingEvent follower("Follower", log);
  {
    // The other way round: here the graph goes first, and the follower has to lose both its
    // prerequisite and its dependent.
    Graph owner;
    owner.a.addDependent(follower);
    follower.addDependent(owner.b);
  }
  EXPECT_TRUE(follower.prerequisites.empty());
  EXPECT_TRUE(follower.dependents.empty());
  {
    Transaction t;
    t.post(follower);
  }
  EXPECT_EQ(log, Log{"Follower"});
}

// One row of the table: run wires the graph and posts, and expected is the complete log, including
// what the destructor handles.
struct Case {
  const char* what;
  std::function<void(Graph&, Transaction&)> run;
  Log expected;
};

class TransactionCases : public ::testing::TestWithParam<Case> {};

TEST_P(TransactionCases, HandlesInOrder) {
  Graph g;
  {
    Transaction t;
    GetParam().run(g, t);
  }
  EXPECT_EQ(g.log, GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Ordering, TransactionCases,
    ::testing::Values(Case{"nothing posted", [](Graph&, Transaction&) {}, {}},
                      Case{"posted twice, handled once",
                           [](Graph& g, Transaction& t) {
                             // Pending events form a set, so the second post changes nothing.
                             t.post(g.a);
                             t.post(g.a);
                           },
                           {"A"}},
                      Case{"unrelated events by ascending address",
                           [](Graph& g, Transaction& t) {
                             t.post(g.c);
                             t.post(g.a);
                           },
                           {"A", "C"}},
                      Case{"a lower event posted later by a handler goes before a higher pending one",
                           [](Graph& g, Transaction& t) {
                             // After B the lowest pending address is looked up afresh, so the
                             // newly posted a goes ahead of d.
                             g.b.action = [&g](Transaction& tt) { tt.post(g.a); };
                             t.post(g.b);
                             t.post(g.d);
                           },
                           {"B", "A", "D"}},
                      Case{"a pending prerequisite behind one that is not pending runs first",
                           [](Graph& g, Transaction& t) {
                             g.a.addDependent(g.b);
                             g.b.addDependent(g.c);
                             // If a posted b, then B would run as well and the search through an
                             // event that is not pending would go untested.
                             g.a.postsDependents = false;  // b stays unposted
                             t.post(g.a);
                             t.post(g.c);
                             t._handle(g.c);
                           },
                           {"A", "C"}},
                      Case{"a prerequisite posted later still goes first",
                           [](Graph& g, Transaction& t) {
                             // By address a would be taken first, but it has d as a prerequisite,
                             // so d is handled before it.
                             g.d.addDependent(g.a);
                             g.d.postsDependents = false;
                             t.post(g.a);
                             t.post(g.d);
                           },
                           {"D", "A"}},
                      Case{"a 2-cycle runs the higher event, then the lower, and ends",
                           [](Graph& g, Transaction& t) {
                             g.a.addDependent(g.b);
                             g.b.addDependent(g.a);
                             // Both are pending, so processing starts at a, the lower address. Its
                             // prerequisite b leads back to a, which was already visited, so b
                             // counts as ready and runs first.
                             g.a.postsDependents = g.b.postsDependents = false;
                             t.post(g.a);
                             t.post(g.b);
                             t.process();
                           },
                           {"B", "A"}},
                      Case{"select then cancel runs the prerequisites only",
                           [](Graph& g, Transaction& t) {
                             g.a.addDependent(g.c);
                             g.c.addDependent(g.d);  // c would post d
                             t.post(g.a);
                             g.a.postsDependents = false;
                             t.post(g.c);
                             // Selecting handles a but stops at c, leaving it pending. Since c is
                             // then cancelled and never handled, d is never posted.
                             EXPECT_TRUE(t._select(g.c));
                             EXPECT_TRUE(t.isPending(g.c));
                             t.cancel(g.c);
                           },
                           {"A"}},
                      Case{"posted again by a later handler, handled again",
                           [](Graph& g, Transaction& t) {
                             // Being handled takes an event out of the pending set, so this post
                             // puts a back in and it runs a second time.
                             g.b.action = [&g](Transaction& tt) { tt.post(g.a); };
                             t.post(g.a);
                             t.post(g.b);
                           },
                           {"A", "B", "A"}},
                      Case{"cancel of an event that is not pending does nothing",
                           [](Graph& g, Transaction& t) {
                             t.post(g.b);
                             t.cancel(g.a);
                           },
                           {"B"}},
                      Case{"_handle more than once on one transaction",
                           [](Graph& g, Transaction& t) {
                             t.post(g.a);
                             t.post(g.b);
                             // Nothing joins a to b, so a stays pending through both calls and is
                             // left for the destructor.
                             t._handle(g.b);
                             t._handle(g.b);  // not pending: handled again, all the same
                           },
                           {"B", "B", "A"}},
                      Case{"a diamond handles its join once, after both sides",
                           [](Graph& g, Transaction& t) {
                             g.a.addDependent(g.b);
                             g.a.addDependent(g.c);
                             g.b.addDependent(g.d);
                             g.c.addDependent(g.d);
                             // A posts b and c. B posts d, but c has the lower address and runs
                             // next; its own post of d adds nothing, as d is already pending.
                             t.post(g.a);
                           },
                           {"A", "B", "C", "D"}},
                      Case{"a 3-cycle posted whole ends, each event once",
                           [](Graph& g, Transaction& t) {
                             g.a.addDependent(g.b);
                             g.b.addDependent(g.c);
                             g.c.addDependent(g.a);
                             g.a.postsDependents = g.b.postsDependents = g.c.postsDependents = false;
                             // The search starts at a and follows prerequisites to c, then to b,
                             // whose prerequisite a was already visited. So b runs first, then c,
                             // and a comes last.
                             t.post(g.c);
                             t.post(g.b);
                             t.post(g.a);
                           },
                           {"B", "C", "A"}},
                      Case{"a handler posts a prerequisite the search had already passed",
                           [](Graph& g, Transaction& t) {
                             g.a.addDependent(g.d);
                             g.b.addDependent(g.d);
                             g.c.addDependent(g.d);
                             g.a.postsDependents = g.b.postsDependents = g.c.postsDependents = false;
                             // The search from d has gone past a, which was not pending, by the
                             // time it finds b. Once b has posted a, the next search must look at
                             // a again, or A would be missed before D.
                             g.b.action = [&g](Transaction& tt) { tt.post(g.a); };
                             t.post(g.b);
                             t.post(g.c);
                             t._handle(g.d);
                           },
                           {"B", "A", "C", "D"}},
                      Case{"a prerequisite posted late reaches through one that is not pending",
                           [](Graph& g, Transaction& t) {
                             g.a.addDependent(g.b);
                             g.b.addDependent(g.d);
                             g.c.addDependent(g.d);
                             g.c.postsDependents = false;
                             // When c runs, neither b nor a is pending. Posting a makes a route
                             // through b matter that was empty a moment before: A posts b, B posts
                             // d, and only then is d handled.
                             g.c.action = [&g](Transaction& tt) { tt.post(g.a); };
                             t.post(g.c);
                             t._handle(g.d);
                           },
                           {"C", "A", "B", "D"}},
                      Case{"the event found re-posts itself and is found again",
                           [](Graph& g, Transaction& t) {
                             g.a.addDependent(g.d);
                             g.a.postsDependents = false;
                             // Lets a post itself just once. Without this flag a would be pending
                             // again after every run, and the search from d would never get past
                             // it.
                             auto once = std::make_shared<bool>(true);
                             g.a.action = [&g, once](Transaction& tt) {
                               if (*once) tt.post(g.a);
                               *once = false;
                             };
                             t.post(g.a);
                             t._handle(g.d);
                           },
                           {"A", "A", "D"}},
                      Case{"a handler that handles an event itself",
                           [](Graph& g, Transaction& t) {
                             g.b.addDependent(g.d);
                             g.c.addDependent(g.d);
                             g.b.postsDependents = g.c.postsDependents = false;
                             // The nested call takes c out of the pending set, so the outer search
                             // does not find it again and C is logged once.
                             g.b.action = [&g](Transaction& tt) { tt._handle(g.c); };
                             t.post(g.b);
                             t.post(g.c);
                             t._handle(g.d);
                           },
                           {"B", "C", "D"}},
                      Case{"a handler cancels the event being selected",
                           [](Graph& g, Transaction& t) {
                             g.a.addDependent(g.d);
                             g.a.postsDependents = false;
                             // With d cancelled the next search finds nothing pending and
                             // selection ends. The destructor has nothing left to handle either.
                             g.a.action = [&g](Transaction& tt) { tt.cancel(g.d); };
                             t.post(g.a);
                             t.post(g.d);
                             t._select(g.d);
                             EXPECT_FALSE(t.isPending(g.d));
                           },
                           {"A"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

// Returns what the transaction writes to stderr with tracing on. The output is collected after the
// inner scope closes, so lines printed by the destructor are included.
std::string traced(const std::function<void(Graph&, Transaction&)>& run) {
  Graph g;
  testing::internal::CaptureStderr();
  {
    Transaction t;
    t.setTrace(true);
    run(g, t);
  }
  return testing::internal::GetCapturedStderr();
}

TEST(Transaction, TraceLines) {
  // A transaction with nothing posted prints not even its opening and closing lines.
  EXPECT_EQ(traced([](Graph&, Transaction&) {}), "");
  EXPECT_EQ(traced([](Graph& g, Transaction& t) {
              t.post(g.b);
              t.post(g.a);
            }),
            "Processing transaction\nHandling event A\nHandling event B\nTransaction complete.\n");
  // _select names the event it stops at, even though it does not handle it.
  EXPECT_EQ(traced([](Graph& g, Transaction& t) {
              t.post(g.a);
              t._select(g.a);
              t.cancel(g.a);
            }),
            "Handling event A\n");
}

TEST(Transaction, SearchThatFindsNothingHandlesAndNamesNothing) {
  Graph g;
  g.a.addDependent(g.b);
  testing::internal::CaptureStderr();
  {
    Transaction t;
    t.setTrace(true);
    t.post(g.c);
    // The only prerequisite of b is not pending and c is unrelated to it, so nothing is handled,
    // yet the call returns true.
    EXPECT_TRUE(t._select(g.b));
    EXPECT_TRUE(g.log.empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The capture has ended by now. Left pending, c would be handled by the destructor, with trace
    // lines going to the real stderr.
    t.cancel(g.c);
  }
}

// _select's loop written on _nextReady, each search from the start: the
// transaction's own handling must match it step for step.
void referenceSelect(Transaction& t, Event& e) {
  for (;;) {
    // Starts empty on each round, because the handler just run may have posted an event behind one
    // that the last search passed.
    EventSet visited;
    Event* r = t._nextReady(visited, &e);
    if (!r || r == &e) return;
    // Erased before it is handled, so that a handler posting its own event again leaves it pending
    // instead of having that post wiped out.
    t.pending.erase(r);
    r->handle(t);
  }
}

// Handles e whether or not it is pending; erasing an event that is not in the set does nothing.
void referenceHandle(Transaction& t, Event& e) {
  referenceSelect(t, e);
  t.pending.erase(&e);
  e.handle(t);
}

// Reads the lowest pending event anew on every turn, since each handling can add or remove
// entries.
void referenceProcess(Transaction& t) {
  while (!t.pending.empty()) referenceHandle(t, **t.pending.begin());
}

// One random graph with scripted handlers, run once through the reference
// and once through the transaction; every post, cancel or nested handling
// spends from one budget, so that cycles of posts end.
struct Script {
  // Names what a handler does to its target. The outer steps use the same values differently:
  // there kPost processes everything pending, and kCancel selects the target before cancelling it.
  enum Kind { kPost, kCancel, kHandle };
  struct Op {
    Kind kind;
    int target;
  };
  // Points back to its Script for the log and the budget, so a Script must stay where it was
  // built.
  struct Scripted : Event {
    Script* script = nullptr;
    int index = 0;
    bool postsDependents = false;
    std::vector<Op> ops;
    void handle(Transaction& t) override {
      script->log.push_back(index);
      for (const Op& op : ops) script->apply(t, op);
      // Each post costs one unit. Once the budget is spent, dependents are no longer posted, and a
      // cycle of posts dies out.
      if (postsDependents)
        for (Event* d : dependents)
          if (script->spend()) t.post(d);
    }
    const char* name() const override { return "Scripted"; }
  };

  // Makes 2 to 9 events, all before the first edge is drawn: edges keep addresses, so the vector
  // must not grow later. Being contiguous, it also makes index order the address order.
  explicit Script(unsigned seed) : events(size_t(2 + seed % 8)) {
    // The generator gives the same numbers for the same seed everywhere, so a seed named in a
    // failure rebuilds the same script.
    std::mt19937 rng(seed);
    auto pick = [&] { return int(rng() % events.size()); };
    for (size_t i = 0; i < events.size(); ++i) {
      events[i].script = this;
      events[i].index = int(i);
      events[i].postsDependents = rng() % 3 != 0;
      // Gives each event up to two operations. Posting is the usual kind: two draws in three
      // choose it outright, and the third picks among all kinds.
      for (unsigned k = rng() % 3; k > 0; --k)
        events[i].ops.push_back(Op{Kind(rng() % 3 == 0 ? rng() % 3 : 0), pick()});
    }
    for (unsigned k = unsigned(events.size() + rng() % events.size()); k > 0; --k) {
      // Both ends may be the same event, and a pair may come up twice, so self-edges and repeated
      // edges are exercised too.
      int from = pick(), to = pick();
      // Mostly forwards, as a controller wires its events; now and then a cycle.
      if (from > to && rng() % 4 != 0) std::swap(from, to);
      events[size_t(from)].addDependent(events[size_t(to)]);
    }
    for (unsigned k = 1 + rng() % 3; k > 0; --k) posted.push_back(pick());
    for (unsigned k = rng() % 3; k > 0; --k) steps.push_back(Op{Kind(rng() % 3), pick()});
  }

  bool spend() { return budget-- > 0; }
  // Charges the budget before acting, and sends nested handling to the same implementation as the
  // outer run, so the reference run never goes through _handle.
  void apply(Transaction& t, const Op& op) {
    if (!spend()) return;
    Event& e = events[size_t(op.target)];
    if (op.kind == kPost)
      t.post(e);
    else if (op.kind == kCancel)
      t.cancel(e);
    else if (reference)
      referenceHandle(t, e);
    else
      t._handle(e);
  }

  // Plays the script once from a fresh budget and log. A run changes neither edges nor operations,
  // so two runs of one Script begin alike and their logs can be compared.
  std::vector<int> run(bool asReference) {
    reference = asReference;
    budget = 40;
    log.clear();
    {
      Transaction t;
      for (int p : posted) t.post(events[size_t(p)]);
      for (const Op& s : steps) {
        Event& e = events[size_t(s.target)];
        if (s.kind == kHandle) {
          if (reference)
            referenceHandle(t, e);
          else
            t._handle(e);
        } else if (s.kind == kCancel) {
          if (reference)
            referenceSelect(t, e);
          else
            t._select(e);
          t.cancel(e);
        } else {
          if (reference)
            referenceProcess(t);
          else
            t.process();
        }
      }
      // Empties the pending set before the destructor can, so the reference log owes nothing to
      // the transaction's own processing. In the other run the destructor does this last part
      // itself.
      if (reference) referenceProcess(t);
    }
    return log;
  }

  std::vector<Scripted> events;
  std::vector<int> posted;
  std::vector<Op> steps;
  std::vector<int> log;
  int budget = 0;
  bool reference = false;
};

TEST(Transaction, HandlesInTheOrderOfTheDocumentedSearchOnRandomGraphs) {
  for (unsigned seed = 0; seed < 2000; ++seed) {
    Script s(seed);
    // The reference goes first, and its log is returned as a copy because the second run clears
    // the member.
    const std::vector<int> expected = s.run(true);
    ASSERT_EQ(s.run(false), expected) << "seed " << seed;
  }
}

TEST(Transaction, ProcessBeforeTheEndLeavesTheDestructorNothing) {
  Graph g;
  {
    Transaction t;
    t.post(g.a);
    t.process();
    // Checked inside the scope and again after it: the first shows that process() did the work,
    // the second that the destructor did not repeat it.
    EXPECT_EQ(g.log, Log{"A"});
    EXPECT_TRUE(t.pending.empty());
  }
  EXPECT_EQ(g.log, Log{"A"});
}

TEST(Transaction, DestructorHandlesWhatIsPending) {
  Graph g;
  g.a.addDependent(g.d);
  {
    Transaction t;
    t.post(g.a);
    // Posting alone handles nothing. When the scope closes, a runs and posts d, and the destructor
    // goes on to handle that as well.
    EXPECT_TRUE(g.log.empty());
  }
  EXPECT_EQ(g.log, (Log{"A", "D"}));
}

}  // namespace
