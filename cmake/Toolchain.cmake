# Compiler settings shared by every target.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(KXW_SANITIZE_THREAD)
  # The ThreadSanitizer tree of the reader's threaded tests (reader/spreads/tsan).
  add_compile_options(-Og -g -fno-omit-frame-pointer -fsanitize=thread)
  add_link_options(-fsanitize=thread)
elseif(KXW_SANITIZE)
  # -Og: under the sanitizers it compiles in half the time of -O1; the tests spend most of
  # their time in the libraries or waiting for their peers.
  add_compile_options(-Og -g -fno-omit-frame-pointer -fsanitize=address,undefined
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
