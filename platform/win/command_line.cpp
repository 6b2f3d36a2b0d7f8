/*
 * Reads and writes command lines by the quoting rules of the file-type table: SplitCommandLine
 * cuts a line into words, QuoteArgument turns one word into text that SplitCommandLine reads back
 * as that word, and ExpandPlaceholders fills the "%" placeholders of one word already split.
 */
#include "platform/win/command_line.h"

namespace win {

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    // A run of backslashes counts only before a quote: three backslashes and a quote give one
    // backslash and a literal quote; four and a quote give two backslashes, and the quote is left
    // for the next pass to open or close quoting.
    if (c == '\\') {
      std::size_t count = 0;
      while (i < line.size() && line[i] == '\\') ++count, ++i;
      if (i < line.size() && line[i] == '"') {
        word.append(count / 2, '\\');
        if (count % 2 == 1) {
          word += '"';
          ++i;
        }
      } else {
        word.append(count, '\\');
      }
      inWord = true;
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      // Marking a word here makes "" an empty argument rather than nothing.
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      // Outside quotes a run of blanks ends at most one word, so "a   b" gives two words and no
      // empty ones.
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
    ++i;
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::string QuoteArgument(std::string_view argument) {
  // Left bare only when non-empty and free of blanks, tabs and quotes; an empty argument becomes
  // "" so that it survives the split.
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos)
    return std::string(argument);
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes are doubled so the closing quote is not read as escaped: "a b\" is
  // written with two backslashes before it.
  out.append(backslashes * 2, '\\');  // before the closing quote
  out += '"';
  return out;
}

std::string ExpandPlaceholders(std::string_view argument, std::string_view file) {
  std::string out;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    // A "%" at the end is copied as it stands.
    if (argument[i] != '%' || i + 1 == argument.size()) {
      out += argument[i];
      continue;
    }
    const char next = argument[i + 1];
    // With file "/d/x.kxw", "%1.bak" becomes "/d/x.kxw.bak".
    if (next == '1' || next == 'L' || next == 'l') {
      out += file;
    } else if (next == '%') {
      out += '%';
    } else if (next >= '2' && next <= '9') {
      // no value
    } else {
      // An unknown "%x" keeps its "%" and skips the ++i below, so the next pass copies the x.
      out += '%';
      continue;
    }
    ++i;
  }
  return out;
}

}  // namespace win
