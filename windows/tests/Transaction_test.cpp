#include "windows/Transaction.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Logs its name when handled, then does its extra work (if any) and, like a
// change event, posts its dependents unless told to stay quiet.
class RecordingEvent : public Event {
 public:
  RecordingEvent(const char* name, Log& log) : _name(name), _log(log) {}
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
  changed.handle(t);
  EXPECT_EQ(t.pending, (EventSet{&first, &second}));
  t.process();
  EXPECT_EQ(log.size(), 2u);
}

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
                             g.b.action = [&g](Transaction& tt) { tt.post(g.a); };
                             t.post(g.b);
                             t.post(g.d);
                           },
                           {"B", "A", "D"}},
                      Case{"a pending prerequisite behind one that is not pending runs first",
                           [](Graph& g, Transaction& t) {
                             g.a.addDependent(g.b);
                             g.b.addDependent(g.c);
                             g.a.postsDependents = false;  // b stays unposted
                             t.post(g.a);
                             t.post(g.c);
                             t._handle(g.c);
                           },
                           {"A", "C"}},
                      Case{"a prerequisite posted later still goes first",
                           [](Graph& g, Transaction& t) {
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
                             EXPECT_TRUE(t._select(g.c));
                             EXPECT_TRUE(t.isPending(g.c));
                             t.cancel(g.c);
                           },
                           {"A"}},
                      Case{"posted again by a later handler, handled again",
                           [](Graph& g, Transaction& t) {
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
                             t._handle(g.b);
                             t._handle(g.b);  // not pending: handled again, all the same
                           },
                           {"B", "B", "A"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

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
    EXPECT_TRUE(t._select(g.b));
    EXPECT_TRUE(g.log.empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    t.cancel(g.c);
  }
}

TEST(Transaction, ProcessBeforeTheEndLeavesTheDestructorNothing) {
  Graph g;
  {
    Transaction t;
    t.post(g.a);
    t.process();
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
    EXPECT_TRUE(g.log.empty());
  }
  EXPECT_EQ(g.log, (Log{"A", "D"}));
}

}  // namespace
