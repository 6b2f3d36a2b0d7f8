// The Chinese display fonts of the PDF renderers. Six font names that Chinese PDF files
// use without embedding the font are registered with poppler under their names (in GBK,
// as PDF files spell them, and in UTF-8), each mapped to an installed Chinese TrueType
// font. A CID font that is not embedded and not registered is drawn with "宋体".
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class PDFDoc;

namespace pdf2 {

struct CjkDisplayFont {
  std::string_view name;                     // UTF-8
  std::vector<std::string_view> candidates;  // font files under the font root, best first
};

// "宋体", "隶书", "楷体", "黑体", "幼圆", "仿宋_GB2312", in this order.
const std::vector<CjkDisplayFont>& cjkDisplayFontTable();

inline constexpr std::string_view kSystemFontRoot = "/usr/share/fonts/truetype";
inline constexpr std::string_view kFallbackDisplayFont = "宋体";

// The first candidate file of the font that exists under fontRoot, else the first of the
// general Chinese fonts (WenQuanYi Zen Hei, WenQuanYi Micro Hei, Droid Sans Fallback) that
// exists; empty when none is installed.
std::string InstalledFontFile(const CjkDisplayFont& font,
                              std::string_view fontRoot = kSystemFontRoot);

// Registers every font of the table that has an installed file with poppler's global
// parameters (which must exist).
void RegisterCjkDisplayFonts();

// The display font that an unembedded font of a page is drawn with: the font's own name
// when a display font is registered under it; "宋体" for a CID font; empty for any other
// font, which poppler replaces with the most similar of its standard fonts. Empty for a
// font without a name.
std::string findDisplayFontWithCjkFallback(
    const std::string& fontName, bool isCidFont,
    const std::function<bool(const std::string&)>& isRegistered);

// Registers, for every unembedded font of the page (numbered from 1) that
// findDisplayFontWithCjkFallback sends to another display font, that font's file under the
// font's name. Runs before a page is first drawn.
void RegisterPageFontFallbacks(PDFDoc& document, int page);

}  // namespace pdf2
