// libjpeg's error handling turned into a jump back to the caller: a fatal error of the
// library, or the warning that the file ended early, returns to the setjmp of the code
// that runs the library instead of ending the program.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace jpeg {

struct ErrorTrap {
  jpeg_error_mgr manager;  // first member: the library's error pointer is the trap's address
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

// Sets up the trap as the error manager of a (de)compressor; returns the manager to store
// in its `err` field.
jpeg_error_mgr* InstallErrorTrap(ErrorTrap& trap);

}  // namespace jpeg
