# The window client's toolkit and the way its QtTest suites run.
include_guard(GLOBAL)
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Concurrent Multimedia Test)

# Window sources include the rules' headers, whose constants are GBK, so they are
# compiled with the same execution character set; QT_NO_CAST_FROM_ASCII turns a
# narrow literal handed to Qt without the codec into a compile error.
add_library(krv_qt INTERFACE)
target_link_libraries(krv_qt INTERFACE krv_gbk Qt6::Widgets Qt6::Concurrent Qt6::Multimedia)
target_compile_definitions(krv_qt INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
                                            QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

set(KRV_QTEST_RUNNER ${CMAKE_CURRENT_LIST_DIR}/run-qtest.sh)
set(KRV_QT_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/qt-lsan.supp)

# Registers one QtTest program. It runs with HOME and XDG_* in a fresh temporary
# folder, the fixed time zone and locale of every suite, and (by default) the
# offscreen platform. X11 runs it under xvfb-run with trayer as the tray host instead,
# labelled x11, for what the offscreen platform lacks (tray, always-on-top windows).
# A skipped QtTest shows as skipped, not passed.
function(krv_add_qtest name)
  cmake_parse_arguments(ARG "X11" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
  if(ARG_X11)
    add_test(NAME ${name} COMMAND ${KRV_QTEST_RUNNER} --x11 $<TARGET_FILE:${name}>)
    set(platform "")
    set(labels "qt;x11")
  else()
    add_test(NAME ${name} COMMAND ${KRV_QTEST_RUNNER} $<TARGET_FILE:${name}>)
    set(platform "QT_QPA_PLATFORM=offscreen")
    set(labels "qt")
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "TZ=CST-8;LC_ALL=C.UTF-8;${platform};LSAN_OPTIONS=suppressions=${KRV_QT_LSAN_SUPPRESSIONS};${ARG_ENV}"
    SKIP_REGULAR_EXPRESSION "SKIP   : "
    LABELS "${labels}"
    TIMEOUT 900)
endfunction()
