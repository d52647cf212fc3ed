#include "card_client/error_table.h"

#include <array>
#include <utility>

#include "base/hex.h"

namespace card_client {

namespace {

// The rows in their stored order: the first row whose code matches wins.
constexpr std::array<std::pair<std::string_view, std::string_view>, 41> kRows = {{
    {"XX01", "使用动态库执行读卡命令出错"},
    {"XX02", "无效的APDU命令长度"},
    {"XX03", "无效的写卡纪录"},
    {"XX04", "无效的写卡命令"},
    {"XX05", "无效的PIN码长度"},
    {"XX06", "该卡为小容量卡"},
    {"XX07", "读卡器种类错误"},
    {"XX08", "请连接好读卡器,并把企业税控卡插入读卡器内!"},
    {"XX09", "验证密钥的长度错误"},
    {"XX10", "卡片返回的数据有误"},
    {"XX11", "接收数据超时(2秒)"},
    {"XX12", "从串口读/写数据出现异常"},
    {"XX13", "找不到文件code.cfg"},
    {"XX14", "找不到文件comport.ini"},
    {"XX15", "读明细数据错误(有重复)"},
    {"6100", "数据过多"},
    {"6282", "已到达文件末尾"},
    {"6284", "文件被锁住"},
    {"6400", "无效的返回信息"},
    {"6500", "EDC错误或写错误"},
    {"6700", "长度错误"},
    {"6900", "状态错误"},
    {"6981", "文件类型错误或PUK纪录指向的Key类型错误"},
    {"6982", "未选择文件"},
    {"6983", "Key被锁住"},
    {"6985", "无有效的随机数或未选择MF文件或文件已存在或Key类型错误(无PIN/PUK)"},
    {"6A00", "未找到Key/PIN/File/Record或EF-ID/DF-ID错误或DF的名字已存在"},
    {"6A80", "DF-ID下溢或错误或数据中的参数错误"},
    {"6A84", "内存不足"},
    {"6A86", "参数P1/P2错误"},
    {"6B00", "偏移量错误"},
    {"6D00", "INS错误"},
    {"6E00", "CLA错误"},
    {"6F00", "无可用的数据"},
    {"6F81", "系统错误"},
    {"9000", "处理正常"},
    {"6A83", "记录未找到"},
    {"9100", "发送数据XOR不正确"},
    {"9200", "需要重新复位"},
    {"KV01", "数据线未连接好或串口不通"},
    {"KV02", "需要重新复位"},
}};

constexpr std::string_view kDescribed = " 描述:";

// SW1 read from the first two characters, or -1.
int FirstByte(std::string_view code) {
  if (code.size() < 2) return -1;
  const int high = base::HexDigitValue(code[0]);
  const int low = base::HexDigitValue(code[1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

std::string Fallback(std::string_view code) {
  switch (FirstByte(code)) {
    case 0x61:  // SW2 response bytes are still available
      return "只有T=0时可正常处理;" + std::string(code.substr(2, 2)) + "字节的返回数据有效";
    case 0x63:  // wrong key or PIN, that many tries left
      return "Key/PIN错误,还可重试" + std::string(code.size() > 3 ? code.substr(3, 1) : "") + "次";
    case 0x6C:  // wrong length; SW2 is the valid length
      return "长度错误;有效的最长长度为" + std::string(code.substr(2, 2));
    default:
      return {};
  }
}

}  // namespace

std::string TRockey400Error::GetErrorText(std::string_view code) const {
  for (const auto& [rowCode, description] : kRows)
    if (rowCode == code) return std::string(rowCode) + std::string(kDescribed) + std::string(description);
  return std::string(code) + std::string(kDescribed) + Fallback(code);
}

}  // namespace card_client
