// embed_files: compiles files into the program as the web API's static
// file table.
//
//   embed_files OUT.cpp { PATH CONTENT_TYPE FILE GZIP CACHEABLE } ...
//
// GZIP 1 stores the file as a gzip stream (sent with "Content-Encoding:
// gzip"); CACHEABLE 1 lets browsers keep it for a day. The output defines
// static_file_table() of webapi/static_file.h.

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns a list of files into one C++ source text that holds their bytes as arrays and a table
// describing them. main reads the arguments in groups of five, loads each file, compresses it if
// asked and collects the results in order. source_text then writes the arrays and the table from
// that list, and main saves the text. The output file is opened only after every input has
// succeeded, so a bad input leaves an earlier output untouched.
constexpr int kFieldsPerFile = 5;
constexpr int kBytesPerLine = 20;

struct Entry {
  std::string path;
  std::string content_type;
  std::vector<uint8_t> bytes;
  bool gzip = false;
  bool cacheable = false;
};

// Replaces what out held; an empty file counts as success and gives no bytes.
bool read_file(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// A gzip stream with a zero time stamp, so that builds are reproducible.
bool gzip(const std::vector<uint8_t>& input, std::vector<uint8_t>& out) {
  z_stream stream{};
  // 15 is zlib's largest window; adding 16 asks for a gzip header and trailer instead of the zlib
  // ones.
  constexpr int kGzipWindowBits = 15 + 16;
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 9,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  // The output must hold the whole stream, because deflate is called just once with Z_FINISH;
  // Z_STREAM_END then tells that everything fitted.
  out.resize(deflateBound(&stream, input.size()) + 32);
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END;
}

// A C++ string literal of a text with only printable ASCII.
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // A quote or backslash gets a backslash before it, so a"b becomes "a\"b".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string source_text(const std::vector<Entry>& entries) {
  std::ostringstream out;
  out << "// Made by embed_files at build time.\n"
         "#include \"webapi/static_file.h\"\n\n"
         "namespace vormelind {\n\nnamespace {\n\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    // The index in the name ties each array to its table row below, so both loops must walk
    // entries in the same order.
    out << "// " << entries[i].path << "\nconst uint8_t kFile" << i << "[] = {";
    const std::vector<uint8_t>& bytes = entries[i].bytes;
    for (size_t b = 0; b < bytes.size(); ++b) {
      // The cast makes the stream print a number; a uint8_t would come out as a character.
      out << (b % kBytesPerLine == 0 ? "\n   " : "") << ' ' << unsigned(bytes[b]) << ',';
    }
    out << "\n};\n\n";
  }
  out << "const StaticFile kFiles[] = {\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    // The size is that of the stored bytes, so for a gzip entry it is the compressed length.
    out << "    {" << literal(e.path) << ", " << literal(e.content_type) << ", kFile" << i << ", "
        << e.bytes.size() << ", " << (e.gzip ? 1 : 0) << ", " << (e.cacheable ? 1 : 0) << "},\n";
  }
  out << "};\n\n}  // namespace\n\n"
         "const StaticFile* static_file_table(size_t* count) {\n"
         "  if (count != nullptr) *count = sizeof kFiles / sizeof kFiles[0];\n"
         "  return kFiles;\n}\n\n}  // namespace vormelind\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  // One file gives argc 7 and two give 12; no files, or an incomplete group, ends in the usage
  // text.
  if (argc < 2 + kFieldsPerFile || (argc - 2) % kFieldsPerFile != 0) {
    std::fprintf(stderr, "usage: embed_files OUT.cpp {PATH CONTENT_TYPE FILE GZIP CACHEABLE}...\n");
    return 2;
  }
  std::vector<Entry> entries;
  for (int i = 2; i < argc; i += kFieldsPerFile) {
    Entry entry;
    entry.path = argv[i];
    entry.content_type = argv[i + 1];
    // Only the exact text "1" switches a flag on; anything else counts as 0.
    entry.gzip = std::strcmp(argv[i + 3], "1") == 0;
    entry.cacheable = std::strcmp(argv[i + 4], "1") == 0;
    std::vector<uint8_t> bytes;
    if (!read_file(argv[i + 2], bytes)) {
      std::fprintf(stderr, "embed_files: cannot read %s\n", argv[i + 2]);
      return 1;
    }
    if (!entry.gzip) {
      entry.bytes = std::move(bytes);
    } else if (!gzip(bytes, entry.bytes)) {
      std::fprintf(stderr, "embed_files: cannot compress %s\n", argv[i + 2]);
      return 1;
    }
    entries.push_back(std::move(entry));
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << source_text(entries);
  // Also catches a failed open, since writing to a failed stream does nothing.
  if (!out) {
    std::fprintf(stderr, "embed_files: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
