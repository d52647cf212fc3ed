#include <gtest/gtest.h>

#include "card_client/error_table.h"
#include "card_client/msg_generator.h"
#include "platform/code_page.h"

namespace card_client {
namespace {

TEST(ErrorTable, TextsForTableRowsAndFallbacks) {
  const std::pair<const char*, const char*> cases[] = {
      {"9000", "9000 描述:处理正常"},
      {"6A83", "6A83 描述:记录未找到"},
      {"XX08", "XX08 描述:请连接好读卡器,并把企业税控卡插入读卡器内!"},
      {"KV02", "KV02 描述:需要重新复位"},
      {"6100", "6100 描述:数据过多"},
      {"6110", "6110 描述:只有T=0时可正常处理;10字节的返回数据有效"},
      {"63C2", "63C2 描述:Key/PIN错误,还可重试2次"},
      {"6C10", "6C10 描述:长度错误;有效的最长长度为10"},
      {"6A82", "6A82 描述:"},
      {"xx05", "xx05 描述:"},
      {"", " 描述:"},
      {"9000 ", "9000  描述:"},
      {"0011223344556677889900", "0011223344556677889900 描述:"},
      {"63", "63 描述:Key/PIN错误,还可重试次"},
  };
  const TRockey400Error table;
  for (const auto& [code, text] : cases) EXPECT_EQ(table.GetErrorText(code), text) << code;
}

struct TPost {
  std::uintptr_t Window;
  std::uint32_t Message;
  std::uintptr_t WParam;
  std::intptr_t LParam;
};

TEST(MsgGenerator, PostsErrorsAndTextsThroughTheOneBuffer) {
  std::vector<TPost> posts;
  TMessageText text{};
  TMsgGenerator messages(
      [&](std::uintptr_t w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
        posts.push_back({w, m, wp, lp});
      },
      text);
  messages.SetWindow(0x1234);
  messages.PostError("setVerifyData", "XX05");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].Window, 0x1234u);
  EXPECT_EQ(posts[0].Message, 1035u);
  EXPECT_EQ(posts[0].WParam, 1u);
  EXPECT_EQ(reinterpret_cast<const char*>(posts[0].LParam), messages.TextBuffer());
  EXPECT_EQ(messages.TextBuffer(), text.data()) << "the buffer given";
  EXPECT_EQ(std::string(messages.TextBuffer()),
            platform::Utf8ToGbk("方法名:setVerifyData  错误代码:XX05 描述:无效的PIN码长度"));

  messages.PostText("0011223344556677");
  EXPECT_EQ(posts[1].WParam, 2u);
  EXPECT_EQ(posts[1].LParam, posts[0].LParam) << "one buffer for every text";
  EXPECT_STREQ(messages.TextBuffer(), "0011223344556677");

  messages.PostAskVerify(0);
  messages.PostUpdateResult(1);
  messages.PostGenResult(777);
  messages.PostUserInfoDone(1);
  EXPECT_EQ(posts[5].WParam, 6u);
  EXPECT_EQ(posts[4].LParam, 777);
}

TEST(MsgGenerator, CutsLongTextsAtByteCount) {
  TMessageText text{};
  TMsgGenerator messages(nullptr, text);
  messages.PostText(std::string(600, 'A'));
  EXPECT_EQ(std::string(messages.TextBuffer()), std::string(512, 'A'));
  // A cut inside a two-byte GBK character is kept: hosts rely on a byte limit.
  std::string longText(511, 'B');
  longText += platform::Utf8ToGbk("描");
  messages.PostText(longText);
  EXPECT_EQ(std::string(messages.TextBuffer()).size(), 512u);
  EXPECT_EQ(static_cast<unsigned char>(messages.TextBuffer()[511]), static_cast<unsigned char>(longText[511]));
}

}  // namespace
}  // namespace card_client
