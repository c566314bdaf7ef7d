# quorvel_library(NAME DIR [deps...]): a static library of every .cpp and .h in DIR (not below),
# linked PRIVATE to the libraries it may use (deps). Its headers are seen by the code that links
# it and by nothing else: they are staged, one link per header, in a folder of the library's own
# (its include path), so that an include of a layer above, or of one not in deps, fails to build.
function(quorvel_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  if(NOT srcs)
    set(srcs ${PROJECT_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${srcs} "// this folder has no code yet\n")
  endif()
  set(stage ${PROJECT_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${stage})
  file(MAKE_DIRECTORY ${stage}/${dir})
  foreach(header ${headers})
    get_filename_component(file ${header} NAME)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${file} ${stage}/${dir}/${file} SYMBOLIC)
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${stage})
  # Outside libraries (Qt, SQLite, ...) go with the headers that use them.
  foreach(dep ${ARGN})
    if(dep MATCHES "^quorvel_")
      target_link_libraries(${name} PRIVATE ${dep})
    else()
      target_link_libraries(${name} PUBLIC ${dep})
    endif()
  endforeach()
endfunction()

include(GoogleTest)

# quorvel_test(NAME DIR [deps...]): one GoogleTest executable of every .cpp in DIR, each of its
# cases run by CTest on the offscreen platform.
function(quorvel_test name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE quorvel_testmain ${ARGN} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE QUORVEL_TEST_DATA="${dir}/data"
                             QUORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             QUORVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Each test case is a CTest test of its own, listed when the tests run.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0" TIMEOUT 900)
endfunction()
