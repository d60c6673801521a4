# What `cmake --install` puts under the prefix. Component "door": the
# programs, their manual pages, the README and the example setup (what the
# Debian package holds). Component "kit": the kit's static libraries, its
# public headers under include/tapdek/, a CMake package
# (find_package(tapdek_kit), target tapdek::kit), tapdek-kit.pc and the
# guide. Component "kit_testing": FakeDoor and its fakes (target
# tapdek::kit_testing of find_package(tapdek_kit COMPONENTS testing), and
# tapdek-kit-testing.pc).
include(CMakePackageConfigHelpers)
include(TapdekHeaders)

install(TARGETS tapdek RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT door)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT door)
# The picture the README shows, where its link finds it.
install(FILES docs/keyboard.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT door)
# A call log left by running the door there is no part of the example.
install(DIRECTORY examples/setup DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  COMPONENT door USE_SOURCE_PERMISSIONS PATTERN TAPDEK.LOG EXCLUDE)

# The kit needs comm and the platform beneath it, so all three go.
set_target_properties(tapdek_kit PROPERTIES EXPORT_NAME kit)
set_target_properties(tapdek_comm PROPERTIES EXPORT_NAME comm)
set_target_properties(tapdek_platform PROPERTIES EXPORT_NAME platform)
install(TARGETS tapdek_kit tapdek_comm tapdek_platform EXPORT tapdek_kit_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT kit
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The headers keep their project-rooted names ("kit/door_context.h") under
# include/tapdek/, which is on the include path beside include/ itself, so
# both <tapdek/tapdek_kit.h> and the kit's own includes resolve. The lists
# are written out for the check of the installed tree.
set(tapdek_headers ${CMAKE_INSTALL_INCLUDEDIR}/tapdek)
set(tapdek_header_list "")
foreach(component kit kit_testing)
  if(component STREQUAL kit)
    set(headers ${TAPDEK_KIT_PUBLIC_HEADERS})
    set(top kit/tapdek_kit.h ${tapdek_version_root}/tapdek/version.h)
  else()
    set(headers ${TAPDEK_KIT_TESTING_HEADERS})
    set(top kit/testing/tapdek_kit_testing.h)
  endif()
  foreach(header ${headers})
    get_filename_component(dir ${header} DIRECTORY)
    install(FILES ${header} DESTINATION ${tapdek_headers}/${dir} COMPONENT ${component})
    string(APPEND tapdek_header_list "${component} ${header}\n")
  endforeach()
  install(FILES ${top} DESTINATION ${tapdek_headers} COMPONENT ${component})
  foreach(header ${top})
    get_filename_component(name ${header} NAME)
    string(APPEND tapdek_header_list "${component} ${name}\n")
  endforeach()
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/tapdek-kit-headers.txt "${tapdek_header_list}")

install(FILES docs/kit.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT kit)

set_target_properties(tapdek_kit_testing PROPERTIES EXPORT_NAME kit_testing)
install(TARGETS tapdek_kit_testing EXPORT tapdek_kit_testing_targets COMPONENT kit_testing)

# The libraries the platform takes from pkg-config modules are found again
# where the kit is used.
set(TAPDEK_KIT_FIND_MODULES "")
set(tapdek_pc_requires "")
foreach(pair ${TAPDEK_KIT_PKG_MODULES})
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 prefix)
  list(GET pair 1 module)
  string(APPEND TAPDEK_KIT_FIND_MODULES
    "if(NOT TARGET PkgConfig::${prefix})\n"
    "  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${module})\n"
    "endif()\n")
  string(APPEND tapdek_pc_requires " ${module}")
endforeach()

set(tapdek_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tapdek_kit)
install(EXPORT tapdek_kit_targets NAMESPACE tapdek:: DESTINATION ${tapdek_cmake_dir}
  FILE tapdek_kitTargets.cmake COMPONENT kit)
configure_package_config_file(cmake/tapdek_kitConfig.cmake.in
  ${CMAKE_BINARY_DIR}/tapdek_kitConfig.cmake INSTALL_DESTINATION ${tapdek_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/tapdek_kitConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(EXPORT tapdek_kit_testing_targets NAMESPACE tapdek:: DESTINATION ${tapdek_cmake_dir}
  FILE tapdek_kitTestingTargets.cmake COMPONENT kit_testing)
install(FILES ${CMAKE_BINARY_DIR}/tapdek_kitConfig.cmake
  ${CMAKE_BINARY_DIR}/tapdek_kitConfigVersion.cmake
  DESTINATION ${tapdek_cmake_dir} COMPONENT kit)

# The .pc file finds its prefix from where it lies, so the installed tree
# can be moved.
file(RELATIVE_PATH tapdek_pc_to_prefix /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
string(REGEX REPLACE "/$" "" tapdek_pc_to_prefix "${tapdek_pc_to_prefix}")
configure_file(cmake/tapdek-kit.pc.in ${CMAKE_BINARY_DIR}/tapdek-kit.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tapdek-kit.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT kit)
configure_file(cmake/tapdek-kit-testing.pc.in ${CMAKE_BINARY_DIR}/tapdek-kit-testing.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tapdek-kit-testing.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT kit_testing)
