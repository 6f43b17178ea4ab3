/*
 * Converts each GBK text constant to UTF-8 and compares it with the same sentence written out
 * readably. The table pairs both forms with the constant's name, which is printed when a pair
 * differs. The literals are the expected bytes, so this source has to stay UTF-8.
 */
#include "core/Texts.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace cv {
namespace {

std::string FromGbk(const std::string& gbk) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // A one- or two-byte GBK character needs at most four bytes in UTF-8, so the output fits.
  std::string out(gbk.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(gbk.data());
  size_t inLeft = gbk.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  EXPECT_NE(result, static_cast<size_t>(-1)) << "not GBK";
  // outLeft counts the bytes not written: for 错误, 4 bytes come in, the buffer holds 20, 14 stay
  // unused and the size becomes 6.
  out.resize(out.size() - outLeft);
  return out;
}

TEST(Texts, EveryTextReadsAsWritten) {
  struct Row {
    const char* name;
    const char* gbk;
    const char* readable;
  };
  const Row rows[] = {
      {"kCaptionError", cv::texts::kCaptionError, "错误"},
      {"kStatusSentence", cv::texts::kStatusSentence,
       "安装程序正在启动Corvane(TM)安装程序向导,以帮助完成接下来的工作,请稍候..."},
      {"kUnexpectedPressKey", cv::texts::kUnexpectedPressKey, "意外错误,按任意键退出..."},
      {"kMissingLst", cv::texts::kMissingLst,
       "文件_SETUP.LST不存在于安装目录中。\r\n请纠正这个错误，或获得这个程序新的拷贝。"},
      {"kMissingZ", cv::texts::kMissingZ,
       "文件_SETUP.z不存在于安装目录中。\r\n请纠正这个错误，或获得这个程序新的拷贝。"},
      {"kMissingLib", cv::texts::kMissingLib,
       "文件_SETUP.LIB不存在于安装目录中。\r\n请纠正这个错误，或获得这个程序新的拷贝。"},
      {"kTempFolderError", cv::texts::kTempFolderError, "意外错误:创建临时文件出错."},
      {"kContextExtraction", cv::texts::kContextExtraction, "解压缩文件时发生错误"},
      {"kContextHandOver", cv::texts::kContextHandOver, "执行Setup.exe时出现错误."},
      {"kErrorBoxWithContext", cv::texts::kErrorBoxWithContext, "Corvane 发现以下错误:\r\n  "},
      {"kErrorBoxGeneral", cv::texts::kErrorBoxGeneral, "Corvane 发生意外错误"},
      {"kProgressCaption", cv::texts::kProgressCaption, "安装"},
  };
  for (const Row& row : rows) EXPECT_EQ(FromGbk(row.gbk), row.readable) << row.name;
}

}  // namespace
}  // namespace cv
