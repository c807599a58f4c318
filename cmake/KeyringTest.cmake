# Test programs that need a session bus and a keyring of their own (the script lives with platform's tests).

# vtn_keyring_test(name SOURCES ... LIBS ... RUNS ...)
# A GoogleTest program that CTest runs once per setting in RUNS, each run picking the tests named after it:
#   Keyring        Keyring* tests, in a private session bus with a fresh, unlocked keyring (with-test-keyring.sh)
#   LockedKeyring  LockedKeyring* tests, likewise but apart, as they lock that keyring for good
#   SilentService  SilentService* tests, in a private session bus without a keyring
#   NoBus          NoBus* tests, with a session-bus address that leads nowhere
# Each run sets VTN_TEST_<SETTING>=1 so that the tests skip when started any other way.
function(vtn_keyring_test name)
  if(NOT VTN_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;RUNS" ${ARGN})
  vtn_test_program(${name} SOURCES ${A_SOURCES} LIBS ${A_LIBS})
  foreach(run IN LISTS A_RUNS)
    set(test ${name}_${run})
    set(filter --gtest_filter=${run}*)
    if(run STREQUAL "Keyring" OR run STREQUAL "LockedKeyring")
      add_test(NAME ${test} COMMAND sh ${PROJECT_SOURCE_DIR}/libs/platform/tests/with-test-keyring.sh $<TARGET_FILE:${name}> ${filter})
    elseif(run STREQUAL "SilentService")
      add_test(NAME ${test} COMMAND dbus-run-session -- $<TARGET_FILE:${name}> ${filter})
      set_tests_properties(${test} PROPERTIES ENVIRONMENT "VTN_TEST_SILENT_SERVICE=1")
    elseif(run STREQUAL "NoBus")
      add_test(NAME ${test} COMMAND ${name} ${filter})
      set_tests_properties(${test} PROPERTIES
        ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vtn-no-bus;VTN_TEST_NO_BUS=1")
    else()
      message(FATAL_ERROR "vtn_keyring_test: unknown run ${run}")
    endif()
    set_tests_properties(${test} PROPERTIES TIMEOUT 60 LABELS keyring)
  endforeach()
endfunction()
