// The launcher's GBK texts read right whatever the system's ANSI code page; the tests run under
// Wine with code page 1252 unless the locale says otherwise.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/Texts.h"
#include "ui/WideText.h"

namespace ui {
namespace {

TEST(WideText, GbkTextsConvertFromCodePage936OnAnySystem) {
  EXPECT_EQ(WideFromGbk(cv::texts::kProgressCaption), L"\u5B89\u88C5");  // 安装
  EXPECT_EQ(WideFromGbk(cv::texts::kCaptionError), L"\u9519\u8BEF");     // 错误
  const ui::WideString sentence = WideFromGbk(cv::texts::kStatusSentence);
  EXPECT_EQ(sentence.substr(0, 8), L"\u5B89\u88C5\u7A0B\u5E8F\u6B63\u5728\u542F\u52A8");
  EXPECT_NE(sentence.find(L"Corvane(TM)"), ui::WideString::npos);
  EXPECT_EQ(sentence.substr(sentence.size() - 5), L"\u7A0D\u5019...");  // 稍候...
  if (GetACP() != 936) {
    EXPECT_NE(WideFromAnsi(cv::texts::kProgressCaption), L"\u5B89\u88C5")
        << "under another code page the bytes read otherwise: the conversion matters";
  }
}

TEST(WideText, Utf8Reads) {
  const std::string utf8 = "\xE5\xAE\x8B\xE4\xBD\x93 & MS Sans Serif";  // 宋体
  EXPECT_EQ(WideFromUtf8(utf8), L"\u5B8B\u4F53 & MS Sans Serif");
  EXPECT_EQ(WideFromUtf8(""), L"");
}

}  // namespace
}  // namespace ui
