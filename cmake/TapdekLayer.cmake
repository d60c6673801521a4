# How the layers are built: each is a library whose include folder holds a
# link to its own top folder only, so a layer and whatever links it reach
# just the headers of that layer and of the layers it links. Includes are
# rooted at the project ("kit/termio/output.h"); the source tree itself is
# on no include path.

function(tapdek_include_root target dir)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${dir})
  if(NOT EXISTS ${root}/${dir})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${root}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/tapdek>)
endfunction()

# A layer's unit tests link that layer alone (and the test framework): a
# test that reaches into a layer above fails to build.
function(tapdek_unit_tests name layer)
  if(NOT TAPDEK_TESTS)
    return()
  endif()
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE ${layer} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# A benchmark runs the real door and checks what it sent against the door's
# own scene.
function(tapdek_bench name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE tapdek_door tapdek_testing)
  add_dependencies(${name} tapdek)
endfunction()
