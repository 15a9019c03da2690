# One place for the flags every target shares.
add_library(krv_options INTERFACE)
target_compile_options(krv_options INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 reports -Wrestrict inside std::string operations when optimising (GCC bug
# 105329, a false positive in libstdc++'s own code), so it can't be an error there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(krv_options INTERFACE -Wno-restrict)
endif()
if(KRV_WERROR)
  target_compile_options(krv_options INTERFACE -Werror)
endif()

if(KRV_SANITIZE STREQUAL "address-undefined")
  target_compile_options(krv_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                               -fno-sanitize-recover=undefined)
  target_link_options(krv_options INTERFACE -fsanitize=address,undefined)
elseif(KRV_SANITIZE STREQUAL "thread")
  target_compile_options(krv_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(krv_options INTERFACE -fsanitize=thread)
elseif(NOT KRV_SANITIZE STREQUAL "")
  message(FATAL_ERROR "Unknown KRV_SANITIZE value '${KRV_SANITIZE}'")
endif()

# Narrow literals are GBK at run time, as the files and the wire need. GB18030 gives
# every GBK character the same bytes; plain GBK can't be the execution charset because
# the standard headers hold characters outside it. clang only knows UTF-8 here, so the
# clang (fuzzing) build keeps UTF-8 literals: fuzzing looks for crashes, not texts.
add_library(krv_gbk INTERFACE)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(krv_gbk INTERFACE -finput-charset=UTF-8 -fexec-charset=GB18030)
endif()
target_link_libraries(krv_gbk INTERFACE krv_options)

# In the fuzzing build every library is compiled with the fuzzer's coverage hooks, so the
# fuzzer sees which paths of the code under test an input reached; only the fuzz targets
# link libFuzzer itself.
if(KRV_BUILD_FUZZ)
  target_compile_options(krv_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
