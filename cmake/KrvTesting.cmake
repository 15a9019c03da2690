find_package(GTest REQUIRED)

# Registers one test executable with the environment every suite runs in: a fixed
# time zone (the product's home, UTC+8, without needing tzdata) and the C locale.
function(krv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} krv_test_support GTest::gtest
                                        GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TZ=CST-8;LC_ALL=C;${ARG_ENV}" TIMEOUT 900)
endfunction()
