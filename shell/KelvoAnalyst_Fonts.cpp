/*
 * Registers one font as the substitute for each listed Windows family, under its Chinese and its
 * English name.
 */
#include "KelvoAnalyst_Fonts.h"

#include <QFont>
#include <QString>

namespace KelvoAnalyst_Fonts {

void installSubstitutions()
{
    static const char* const kInstalled = "WenQuanYi Micro Hei";
    static const char* const kWindowsFamilies[] = {
        "宋体", "SimSun", "新宋体", "NSimSun", "黑体", "SimHei", "微软雅黑", "Microsoft YaHei", "楷体", "KaiTi",
    };
    // The Chinese names are UTF-8 bytes, which fromLatin1 would garble into families nobody
    // requests.
    for (const char* family : kWindowsFamilies)
        QFont::insertSubstitution(QString::fromUtf8(family), QString::fromLatin1(kInstalled));
}

} // namespace KelvoAnalyst_Fonts
