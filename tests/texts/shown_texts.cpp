// Prints the prose among the string literals of C++ sources and of the
// settings page's text table, one text a line as "FILE:LINE: TEXT", for the
// word checks of texts_check.sh. Prose: at least two words of letters.
// Adjacent literals are joined, as the compiler joins them; comments, raw
// strings and character literals are skipped.
//   shown_texts FILE...

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

struct Text {
  std::string value;
  int line = 0;
};

bool is_prose(const std::string& text) {
  int words = 0;
  bool in_word = false;
  for (unsigned char c : text) {
    bool letter = std::isalpha(c) != 0 || c >= 0x80;
    if (letter && !in_word) ++words;
    in_word = letter;
  }
  return words >= 2 && text.find(' ') != std::string::npos;
}

void emit(const char* file, const Text& text) {
  if (text.value.empty() || !is_prose(text.value)) return;
  std::printf("%s:%d: %s\n", file, text.line, text.value.c_str());
}

// Reads a quoted literal from the opening quote at `i`; escapes become the
// character they stand for, a line break a space. Leaves i after the quote.
std::string read_quoted(std::string_view source, size_t& i, int& line) {
  char quote = source[i++];
  std::string value;
  while (i < source.size() && source[i] != quote) {
    char c = source[i++];
    if (c == '\n') ++line;
    if (c != '\\' || i >= source.size()) {
      value += c;
      continue;
    }
    char e = source[i++];
    if (e == 'u' || e == 'U' || e == 'x' || std::isdigit(static_cast<unsigned char>(e))) {
      // A code point by number: no letter of a word.
      while (i < source.size() && std::isxdigit(static_cast<unsigned char>(source[i]))) ++i;
      value += ' ';
      continue;
    }
    value += (e == 'n' || e == 't') ? ' ' : e;
  }
  ++i;
  return value;
}

void skip_raw_string(std::string_view source, size_t& i, int& line) {
  size_t open = source.find('(', i);
  if (open == std::string_view::npos) {
    i = source.size();
    return;
  }
  std::string end = ")" + std::string(source.substr(i + 1, open - i - 1)) + "\"";
  size_t close = source.find(end, open);
  size_t stop = close == std::string_view::npos ? source.size() : close + end.size();
  for (size_t k = i; k < stop; ++k) line += source[k] == '\n';
  i = stop;
}

void scan_cpp(const char* file, std::string_view source) {
  Text current;
  bool open = false;  // a literal that the next one may continue
  int line = 1;
  size_t i = 0;
  while (i < source.size()) {
    char c = source[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (source.substr(i, 2) == "//") {
      i = source.find('\n', i);
      if (i == std::string_view::npos) i = source.size();
    } else if (source.substr(i, 2) == "/*") {
      size_t end = source.find("*/", i + 2);
      end = end == std::string_view::npos ? source.size() : end + 2;
      for (size_t k = i; k < end; ++k) line += source[k] == '\n';
      i = end;
    } else if (c == 'R' && i + 1 < source.size() && source[i + 1] == '"') {
      ++i;
      skip_raw_string(source, i, line);
    } else if (c == '\'') {
      // A digit separator (1'000) is no literal.
      if (i > 0 && std::isalnum(static_cast<unsigned char>(source[i - 1]))) {
        ++i;
        continue;
      }
      read_quoted(source, i, line);
    } else if (c == '"') {
      if (!open) current = Text{std::string(), line};
      current.value += read_quoted(source, i, line);
      open = true;
    } else {
      if (open) emit(file, current);
      open = false;
      ++i;
      // Prefixes such as u8 run into the quote that follows.
      while (i < source.size() && (std::isalnum(static_cast<unsigned char>(source[i])) ||
                                   source[i] == '_')) {
        ++i;
      }
    }
  }
  if (open) emit(file, current);
}

// The page keeps its texts in one table: "const TEXTS = {" up to "};",
// each entry a German and an English text in single quotes.
void scan_page(const char* file, std::string_view source) {
  size_t start = source.find("const TEXTS = {");
  if (start == std::string_view::npos) {
    std::fprintf(stderr, "shown_texts: no text table in %s\n", file);
    return;
  }
  size_t end = source.find("\n};", start);
  int line = 1;
  for (size_t k = 0; k < start; ++k) line += source[k] == '\n';
  size_t i = start;
  while (i < end) {
    char c = source[i];
    if (c == '\n') ++line;
    if (c != '\'' && c != '"') {
      ++i;
      continue;
    }
    int at = line;
    std::string value = read_quoted(source, i, line);
    emit(file, Text{value, at});
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int a = 1; a < argc; ++a) {
    std::ifstream in(argv[a], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "shown_texts: cannot read %s\n", argv[a]);
      return 2;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string source = buffer.str();
    std::string_view name = argv[a];
    if (name.size() > 5 && name.substr(name.size() - 5) == ".html") {
      scan_page(argv[a], source);
    } else {
      scan_cpp(argv[a], source);
    }
  }
  return 0;
}
