# The launcher's own texts, Simplified Chinese, exactly as a launcher without a profile shows
# them, with the product name as {product}. docs/profile.md describes every key.

[product]
name = Corvane

# Chinese (Simplified, PRC). A user of another Chinese (Singapore, Taiwan, Hong Kong, Macao)
# gets these texts too, as the first language of the same primary language.
[language 0804]
caption = 安装
status = 安装程序正在启动{product}(TM)安装程序向导,以帮助完成接下来的工作,请稍候...
error-caption = 错误
error-with-context = "{product} 发现以下错误:\n  "
error-general = {product} 发生意外错误
context-extraction = 解压缩文件时发生错误
context-hand-over = 执行Setup.exe时出现错误.
temp-folder-error = 意外错误:创建临时文件出错.
