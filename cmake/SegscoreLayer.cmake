# segscore_headers(TARGET FOLDER) lets TARGET's files, and those of every target that links it,
# include FOLDER's headers as "FOLDER/name.h", and nothing else of the source tree: the build
# folder's include/FOLDER holds one link, FOLDER, to the source folder. A file that includes a
# layer its target does not link then fails to compile.
function(segscore_headers target folder)
  set(include ${CMAKE_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${include})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${include}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE" OR type STREQUAL "MODULE_LIBRARY")
    target_include_directories(${target} PRIVATE ${include})
  else()
    target_include_directories(${target} PUBLIC ${include})
  endif()
endfunction()

# segscore_layer(NAME [SHARED_TEST_SUPPORT] DEPENDS... TEST_DEPENDS...) makes the folder's
# library from its sources and, when tests are built, its test executable from its *_test.cc
# files and its test_support.cc, so adding a file needs no edit here. The library sees its own
# headers and those of the layers it DEPENDS on (segscore_headers). SHARED_TEST_SUPPORT makes
# test_support.cc a library of its own, NAME_test_support, that the tests of the layers above
# may link too.
function(segscore_layer name)
  cmake_parse_arguments(ARG "SHARED_TEST_SUPPORT" "" "DEPENDS;TEST_DEPENDS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cc)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cc)
  # main.cc and NAME_main.cc hold the programs' main functions, not the library's.
  file(GLOB mains CONFIGURE_DEPENDS ${dir}/main.cc ${dir}/*_main.cc)
  set(support ${dir}/test_support.cc)
  list(REMOVE_ITEM sources ${tests} ${support} ${mains})
  add_library(${name} STATIC ${sources})
  segscore_headers(${name} ${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  if(NOT SEGSCORE_TESTS)
    return()
  endif()
  if(EXISTS ${support})
    if(ARG_SHARED_TEST_SUPPORT)
      add_library(${name}_test_support STATIC ${support})
      target_link_libraries(${name}_test_support PUBLIC ${name} GTest::gtest)
      list(APPEND ARG_TEST_DEPENDS ${name}_test_support)
    else()
      list(APPEND tests ${support})
    endif()
  endif()
  if(tests)
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE ${name} ${ARG_TEST_DEPENDS} GTest::gtest_main)
    gtest_discover_tests(${name}_test TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
