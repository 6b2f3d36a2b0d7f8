// Conversion between the program's UTF-8 text and code page 936 (GBK), the encoding of
// everything that crosses to files, the network, packs and the service.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kxw {

// UTF-8 to GBK. A character that GBK cannot hold, or a malformed UTF-8 sequence, becomes "?".
std::string ToGbk(std::string_view utf8);

// GBK to UTF-8. A byte sequence that is not GBK becomes "?".
std::string FromGbk(std::string_view gbk);

// The longest prefix of a GBK text that is at most maxBytes long and does not end inside
// a double-byte character.
std::string_view CutGbk(std::string_view gbk, std::size_t maxBytes);

// Stores a UTF-8 text in a fixed, zero-terminated GBK field of `width` bytes: converted,
// cut on a character boundary to at most width - 1 bytes, and zero-filled to the end.
void StoreTextField(char* field, std::size_t width, std::string_view utf8);

// Reads a fixed GBK field up to its first zero byte (or its end) as UTF-8.
std::string LoadTextField(const char* field, std::size_t width);

// The raw bytes of a fixed field up to its first zero byte (or its end).
std::string_view FieldBytes(const char* field, std::size_t width);

}  // namespace kxw
