#include "toolkit/document_gate.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

TEST(ToolkitDocumentGate, OnlyTheShowingDocumentIsAnsweredAndOnlyOnceIntroduced) {
  DocumentGate gate;
  EXPECT_FALSE(gate.introduce()) << "nothing has committed yet";
  gate.loading();
  gate.committed(true);
  EXPECT_FALSE(gate.admit("")) << "not introduced yet";
  auto token = gate.introduce();
  ASSERT_TRUE(token);
  EXPECT_EQ(token->size(), 32u);
  EXPECT_FALSE(gate.introduce()) << "a document introduces itself once";
  auto caller = gate.admit(*token);
  ASSERT_TRUE(caller);
  EXPECT_TRUE(caller->local);
  EXPECT_FALSE(gate.admit("0123456789abcdef0123456789abcdef"));
  EXPECT_FALSE(gate.admit(""));
}

TEST(ToolkitDocumentGate, NoDocumentIsAnsweredWhileAnotherIsOnItsWay) {
  DocumentGate gate;
  gate.committed(true);
  auto first = gate.introduce();
  ASSERT_TRUE(first);

  gate.loading();
  EXPECT_FALSE(gate.admit(*first)) << "between documents";
  EXPECT_FALSE(gate.introduce()) << "between documents";
  gate.load_failed();
  EXPECT_TRUE(gate.admit(*first)) << "the load failed: the first document still shows";

  gate.loading();
  gate.committed(true);
  EXPECT_FALSE(gate.admit(*first)) << "the first document has gone";
  auto second = gate.introduce();
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second);
  EXPECT_FALSE(gate.admit(*first));
  EXPECT_TRUE(gate.admit(*second));
}

TEST(ToolkitDocumentGate, AfterTheShowingDocumentEndedNoneIsAnsweredUntilAnotherCommits) {
  DocumentGate gate;
  EXPECT_FALSE(gate.showing());
  gate.committed(true);
  EXPECT_TRUE(gate.showing());
  EXPECT_TRUE(gate.may_introduce());
  auto first = gate.introduce();
  ASSERT_TRUE(first);
  EXPECT_FALSE(gate.may_introduce());

  gate.loading();
  gate.ended();
  EXPECT_FALSE(gate.showing()) << "the next document is the window's first again";
  EXPECT_FALSE(gate.admit(*first));
  EXPECT_FALSE(gate.may_introduce());
  EXPECT_FALSE(gate.introduce());

  gate.loading();
  EXPECT_FALSE(gate.may_introduce()) << "not before the new document commits";
  gate.committed(true);
  EXPECT_TRUE(gate.showing());
  auto second = gate.introduce();
  ASSERT_TRUE(second);
  EXPECT_FALSE(gate.admit(*first));
  EXPECT_TRUE(gate.admit(*second));
}

TEST(ToolkitDocumentGate, AForeignDocumentIsKnownAsForeign) {
  DocumentGate gate;
  gate.committed(false);
  auto token = gate.introduce();
  ASSERT_TRUE(token);
  auto caller = gate.admit(*token);
  ASSERT_TRUE(caller);
  EXPECT_FALSE(caller->local);
}

}  // namespace
}  // namespace toolkit
