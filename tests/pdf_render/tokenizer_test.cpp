#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/render/content_tokenizer.h"

namespace pdf::render {
namespace {

std::vector<std::string> Tokens(std::string_view text) {
  TContentTokenizer tokens(text);
  std::vector<std::string> out;
  for (std::string_view t = tokens.Next(); !t.empty(); t = tokens.Next()) out.emplace_back(t);
  return out;
}

TEST(ContentTokenizer, SplitsLikeTheContentSyntax) {
  EXPECT_THAT(Tokens("q 1 0 0 1 10 20 cm/F1 12 Tf[(a)-20(b\\)c)]TJ"),
              testing::ElementsAre("q", "1", "0", "0", "1", "10", "20", "cm", "/F1", "12", "Tf", "[", "(a)", "-20",
                                   "(b\\)c)", "]", "TJ"));
  EXPECT_THAT(Tokens("(nested (paren) text) Tj <48 65>Tj"),
              testing::ElementsAre("(nested (paren) text)", "Tj", "<48 65>", "Tj"));
  // A dictionary operand is one token, even with strings and nesting inside.
  EXPECT_THAT(Tokens("/Span <</ActualText (a>>b) /X <</Y 1>>>> BDC EMC"),
              testing::ElementsAre("/Span", "<</ActualText (a>>b) /X <</Y 1>>>>", "BDC", "EMC"));
  // Comments are skipped; vertical tab is no white space.
  EXPECT_THAT(Tokens("1 % 0 0 1 rg\r0 g\x0b"), testing::ElementsAre("1", "0", "g\x0b"));
  EXPECT_THAT(Tokens("(unterminated"), testing::ElementsAre("(unterminated"));
  EXPECT_THAT(Tokens("'"), testing::ElementsAre("'"));
  EXPECT_TRUE(Tokens(" \n\t").empty());
}

TEST(OperandStack, MissingOperandsReadAsZeroOrEmpty) {
  TOperandStack stack;
  stack.Push("1.5");
  stack.Push("");  // never pushed
  stack.Push("/Name");
  EXPECT_EQ(stack.Count(), 2u);
  EXPECT_EQ(stack.PopText(), "/Name");
  EXPECT_EQ(stack.PopNumber(), 1.5);
  EXPECT_EQ(stack.PopNumber(), 0);
  EXPECT_EQ(stack.PopText(), "");
  stack.Push("1");
  stack.Push("2");
  stack.Push("3");
  EXPECT_THAT(stack.PopItems(2), testing::ElementsAre("2", "3"));
  EXPECT_THAT(stack.PopItems(5), testing::ElementsAre("1"));
}

// Words that no operator takes cannot pile up: the stack stays bounded and
// keeps the newest operands, in order, for the operator that follows.
TEST(OperandStack, UnusedOperandsDoNotPileUp) {
  TOperandStack stack;
  const std::vector<std::string> words = {"x", "1", "0", "0"};
  std::size_t most = 0;
  for (std::size_t i = 0; i < 3 * TOperandStack::kCapacity; ++i) {
    stack.Push(words[i % words.size()]);
    most = std::max(most, stack.Count());
  }
  EXPECT_LE(most, TOperandStack::kCapacity);
  stack.Push("rg-operand");
  EXPECT_EQ(stack.PopText(), "rg-operand");
  EXPECT_THAT(stack.PopItems(4), testing::ElementsAre("x", "1", "0", "0"));
}

}  // namespace
}  // namespace pdf::render
