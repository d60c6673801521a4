# How the layers are built: each is a library whose include folder holds a
# link to its own top folder only, so a layer and whatever links it reach
# just the headers of that layer and of the layers it links. Includes are
# rooted at the project ("kit/termio/output.h"); the source tree itself is
# on no include path. A library given an include root is a layer, checked by
# cmake/check_layers.sh with the tests and fuzz targets (tapdek_checked).

function(tapdek_include_root target dir)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${dir})
  if(NOT EXISTS ${root}/${dir})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${root}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/tapdek>)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    set_property(GLOBAL APPEND PROPERTY tapdek_layers ${target})
  endif()
endfunction()

# A test or fuzz program whose links the layer check reads: it may link only
# layers it uses.
function(tapdek_checked target)
  set_property(GLOBAL APPEND PROPERTY tapdek_checked ${target})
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
  tapdek_checked(${name})
endfunction()

# A benchmark runs the real door and checks what it sent against the door's
# own scene.
function(tapdek_bench name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE tapdek_door tapdek_testing)
  add_dependencies(${name} tapdek)
endfunction()

# The layers `target` links, directly or through others.
function(tapdek_layers_under target layers out)
  set(result "")
  get_target_property(deps ${target} LINK_LIBRARIES)
  foreach(dep IN LISTS deps)
    if(dep IN_LIST layers)
      tapdek_layers_under(${dep} "${layers}" under)
      list(APPEND result ${dep} ${under})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Writes BUILD/layers.manifest for cmake/check_layers.sh, once every target
# exists. One line each:
#   layer NAME ARCHIVE FORBIDDEN      (the archives of the layers it does not link)
#   binary NAME FILE OBJECTS LINKED FORBIDDEN   (LINKED: its direct layers)
#   source FILE                       (a source of a checked binary)
#   tests ON|OFF
# Lists are joined by commas; an empty one is "-".
function(tapdek_layer_manifest)
  get_property(layers GLOBAL PROPERTY tapdek_layers)
  get_property(checked GLOBAL PROPERTY tapdek_checked)
  set(text "tests ${TAPDEK_TESTS}\n")
  foreach(layer IN LISTS layers)
    tapdek_layers_under(${layer} "${layers}" under)
    set(forbidden "")
    foreach(other IN LISTS layers)
      if(NOT other STREQUAL layer AND NOT other IN_LIST under)
        list(APPEND forbidden "$<TARGET_FILE:${other}>")
      endif()
    endforeach()
    list(JOIN forbidden "," forbidden)
    if(NOT forbidden)
      set(forbidden -)
    endif()
    string(APPEND text "layer ${layer} $<TARGET_FILE:${layer}> ${forbidden}\n")
  endforeach()
  foreach(binary IN LISTS checked)
    get_target_property(deps ${binary} LINK_LIBRARIES)
    set(linked "")
    set(reach "")
    foreach(dep IN LISTS deps)
      if(dep IN_LIST layers)
        list(APPEND linked "${dep}=$<TARGET_FILE:${dep}>")
        tapdek_layers_under(${dep} "${layers}" under)
        list(APPEND reach ${dep} ${under})
      endif()
    endforeach()
    set(forbidden "")
    foreach(other IN LISTS layers)
      if(NOT other IN_LIST reach)
        list(APPEND forbidden "$<TARGET_FILE:${other}>")
      endif()
    endforeach()
    list(JOIN linked "," linked)
    list(JOIN forbidden "," forbidden)
    foreach(field linked forbidden)
      if(NOT ${field})
        set(${field} -)
      endif()
    endforeach()
    string(APPEND text "binary ${binary} $<TARGET_FILE:${binary}> "
      "$<JOIN:$<TARGET_OBJECTS:${binary}>,,> ${linked} ${forbidden}\n")
    get_target_property(dir ${binary} SOURCE_DIR)
    get_target_property(sources ${binary} SOURCES)
    foreach(s IN LISTS sources)
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE s)
      string(APPEND text "source ${s}\n")
    endforeach()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers.manifest CONTENT "${text}")
endfunction()
