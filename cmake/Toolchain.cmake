# Compiler settings shared by every target.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# mold links the test programs several times faster than the default linker.
find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# The test build stops at a warning of our own code. Outside libraries come in as imported
# targets, whose headers are system headers: the compiler keeps their warnings to itself.
if(KXW_SANITIZE OR KXW_SANITIZE_THREAD OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-Werror)
endif()

if(KXW_SANITIZE_THREAD)
  # The ThreadSanitizer tree of the reader's threaded tests (reader/spreads/tsan).
  add_compile_options(-Og -g1 -fno-omit-frame-pointer -fsanitize=thread)
  add_link_options(-fsanitize=thread)
elseif(KXW_SANITIZE)
  # -Og: under the sanitizers it compiles in half the time of -O1; the tests spend most of
  # their time in the libraries or waiting for their peers. -g1: the line tables that the
  # sanitizers' reports and backtraces need, without the variables' descriptions, which cost a
  # fifth of the compile time (a debugging session builds its own tree with -g).
  add_compile_options(-Og -g1 -fno-omit-frame-pointer -fsanitize=address,undefined
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
