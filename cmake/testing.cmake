# sparvel_add_gtest(target): natively every test case becomes a ctest test; in the Windows build
# the whole executable is one test, so Wine starts once per program rather than once per case.
function(sparvel_add_gtest target)
  target_link_libraries(${target} PRIVATE GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30)
  endif()
endfunction()
