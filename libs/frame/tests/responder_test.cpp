/*
 * Checks the one-answer rule of `Responder` and `SchemeResponder`: the first answer reaches the
 * callback, later ones are ignored, and a responder dropped while pending answers with a failure.
 * The callbacks append to a vector, so its size tells how many answers were sent. Header lookup on
 * a scheme request and the automation flag are tested here too.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "frame/command.h"
#include "frame/config.h"
#include "frame/scheme.h"

namespace vtn::frame {
namespace {

std::string text_of(const std::vector<std::uint8_t>& body) { return {body.begin(), body.end()}; }

struct Recorder {
  std::vector<Reply> replies;
  // The callback keeps a pointer to this recorder, so the recorder must outlive the responders it
  // makes and stay at its address.
  Responder make(std::string name) {
    return Responder(std::move(name), [this](Reply r) { replies.push_back(std::move(r)); });
  }
};

TEST(Responder, AnswersExactlyOnce) {
  Recorder rec;
  {
    Responder r = rec.make("echo");
    EXPECT_TRUE(r.pending());
    r.resolve_json(R"({"x":1})");
    EXPECT_FALSE(r.pending());
    r.reject("too late");
    r.resolve_bytes({1});
  }
  // Counted after the scope closes, so an extra reply sent by the destructor would show up as
  // well.
  ASSERT_EQ(rec.replies.size(), 1u);
  EXPECT_EQ(rec.replies[0].status, 200);
  EXPECT_EQ(rec.replies[0].content_type, "application/json");
  EXPECT_EQ(text_of(rec.replies[0].body), R"({"x":1})");
}

TEST(Responder, EachAnswerKindHasItsShape) {
  Recorder rec;
  // The temporary is destroyed at the end of the statement, already answered, so these two
  // statements give two replies and not four.
  rec.make("a").resolve_bytes({0, 1, 255});
  rec.make("b").reject("wrong passphrase or the file was tampered with");
  ASSERT_EQ(rec.replies.size(), 2u);
  EXPECT_EQ(rec.replies[0].status, 200);
  EXPECT_EQ(rec.replies[0].content_type, "application/octet-stream");
  EXPECT_EQ(rec.replies[0].body, (std::vector<std::uint8_t>{0, 1, 255}));
  EXPECT_EQ(rec.replies[1].status, 400);
  EXPECT_EQ(rec.replies[1].content_type, "application/json");
  EXPECT_EQ(text_of(rec.replies[1].body), R"("wrong passphrase or the file was tampered with")");
}

TEST(Responder, DroppedUnansweredRejectsWithTheCommandName) {
  Recorder rec;
  { Responder r = rec.make("slow_one"); }
  ASSERT_EQ(rec.replies.size(), 1u);
  EXPECT_EQ(rec.replies[0].status, 400);
  EXPECT_EQ(text_of(rec.replies[0].body), R"("command `slow_one` ended without an answer")");
}

TEST(Responder, MovingHandsTheCallOverWithoutAnswering) {
  Recorder rec;
  Responder first = rec.make("first");
  Responder moved = std::move(first);
  // Reading `first` after the move is deliberate: if it still held the call, its destructor would
  // send a second answer.
  EXPECT_FALSE(first.pending());
  EXPECT_TRUE(moved.pending());
  EXPECT_TRUE(rec.replies.empty());

  // Assigning over a pending responder ends its call first.
  Responder other = rec.make("other");
  other = std::move(moved);
  ASSERT_EQ(rec.replies.size(), 1u);
  EXPECT_EQ(text_of(rec.replies[0].body), R"("command `other` ended without an answer")");
  // `other` now carries the call made as "first", so this answer adds a second reply.
  other.resolve_json("null");
  ASSERT_EQ(rec.replies.size(), 2u);
  EXPECT_EQ(text_of(rec.replies[1].body), "null");
}

TEST(Responder, AnswersFromAnotherThread) {
  Recorder rec;
  Responder r = rec.make("worker");
  std::thread t([r = std::move(r)]() mutable { r.resolve_json("42"); });
  // `Recorder` has no lock; the join orders the worker's write before the reads below.
  t.join();
  ASSERT_EQ(rec.replies.size(), 1u);
  EXPECT_EQ(text_of(rec.replies[0].body), "42");
}

TEST(SchemeResponder, AnswersOnceAndFailsWhenDropped) {
  std::vector<SchemeResponse> got;
  {
    SchemeResponder r([&](SchemeResponse s) { got.push_back(std::move(s)); });
    r.respond(SchemeResponse::not_found());
    r.respond({200, "text/plain", {}, std::vector<std::uint8_t>{'x'}});
  }
  { SchemeResponder dropped([&](SchemeResponse s) { got.push_back(std::move(s)); }); }
  // The 404 comes from `r`, whose later 200 is ignored, and the 500 from `dropped`, which was
  // never answered.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].status, 404);
  EXPECT_EQ(got[1].status, 500);
}

TEST(SchemeRequest, FindsHeadersWithoutLetterCase) {
  const SchemeRequest req{"files://localhost/a", "/a", "GET", {{"Origin", "app://localhost"}, {"Range", "bytes=0-"}}};
  EXPECT_EQ(req.header("origin"), "app://localhost");
  EXPECT_EQ(req.header("RANGE"), "bytes=0-");
  EXPECT_FALSE(req.header("Referer"));
}

TEST(AutomationRequested, OnlyTheExactFlag) {
  const char* with[] = {"app", "--automation"};
  const char* without[] = {"app", "--automation=1", "automation"};
  EXPECT_TRUE(automation_requested(with));
  EXPECT_FALSE(automation_requested(without));
  EXPECT_FALSE(automation_requested(std::span<const char* const>{}));
}

}  // namespace
}  // namespace vtn::frame
