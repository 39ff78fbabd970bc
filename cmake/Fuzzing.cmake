# Fuzzing build (KALMORA_FUZZ=ON, clang only): everything is compiled with
# libFuzzer's coverage instrumentation, AddressSanitizer and
# UndefinedBehaviorSanitizer, so the engine the harnesses under tests/fuzz
# link is instrumented like the harnesses themselves. Include it from the top
# directory before any target is defined.
include_guard(GLOBAL)

option(KALMORA_FUZZ "Build the libFuzzer harnesses (needs clang)" OFF)

if(KALMORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KALMORA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ "
                        "-DCMAKE_C_COMPILER=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  set(KALMORA_FUZZ_INSTRUMENTED ON)
endif()
